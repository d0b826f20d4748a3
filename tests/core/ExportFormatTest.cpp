/*
 * Tests BuildExporterTypes, which fills an export format table with fixed rows and then a row for
 * each newly named export component. buildFrom supplies a scripted list through a callback that
 * returns each component in turn and nullopt when none remain, so the tests decide the enumeration
 * instead of installed components. The checks cover the exact codes of the 18 fixed rows ending in
 * a "--" separator, whether those codes open an exporter writing the listed extension, and which
 * enumerated names get appended.
 */
#include "core/ExportFormat.h"
#include "platform/media/export/MovieExporter.h"

#include <gtest/gtest.h>

#include <iterator>

#include <string>
#include <vector>

namespace {

// Builds a table from a scripted list of components, handed out in order.
std::vector<ExportFormat> buildFrom(const std::vector<ExportComponent>& components)
{
    std::vector<ExportFormat> table;
    size_t at = 0;
    // The callback is called until it returns nullopt; at tracks the next component to hand out.
    BuildExporterTypes(table, [&]() -> std::optional<ExportComponent> {
        if (at == components.size())
            return std::nullopt;
        return components[at++];
    });
    return table;
}

// Collects titles from index first onward; called with 18 it reads only the appended rows.
std::vector<std::string> titlesFrom(const std::vector<ExportFormat>& table, size_t first)
{
    std::vector<std::string> titles;
    for (size_t i = first; i < table.size(); ++i)
        titles.push_back(table[i].Title);
    return titles;
}

TEST(ExportFormatTable, FixedRowsKeepTheirExactCodesAndOpenTheirExporters)
{
    // An empty enumeration leaves only the fixed rows.
    const auto table = buildFrom({});
    ASSERT_EQ(table.size(), 18u);
    struct Row { const char* title; const char* fileType; const char* creator; const char* extension; };
    const Row rows[] = {
        {"QuickTime Movie", "MooV", "appl", "mov"}, {"3G", "3gpp", "appl", "3gp"},
        {"AIFF", "AIFF", "musi", "aif"},           {"Apple TV", "M4VH", "appl", "m4v"},
        {"AU", "ULAW", "soun", "mov"},              {"AVI", "VfW ", "appl", "avi"},
        {"DivX", "VfW ", "DARC", "divx"},           {"DV Stream", "dvc!", "appl", "dv"},
        {"FLC", "FLC ", "appl", "flc"},             {"Hinted Movie", "MooV", "hint", "mov"},
        {"Image Sequence", "grex", "appl", "png"}, {"iPhone", "M4VH", "appl", "m4v"},
        {"iPhone (Cellular)", "iphE", "appl", "3gp"}, {"iPod", "M4V ", "appl", "m4v"},
        {"MPEG-4", "mpg4", "appl", "mp4"},         {"Wave", "WAVE", "soun", "wav"},
        {"Windows Media", "ASF_", "TELE", "wmv"},  {"--", "", "", ""},
    };
    for (size_t i = 0; i < std::size(rows); ++i) {
        const Row& row = rows[i];
        SCOPED_TRACE(row.title);
        EXPECT_EQ(table[i].Title, row.title);
        EXPECT_EQ(table[i].FileType, row.fileType);
        EXPECT_EQ(table[i].Creator, row.creator);
        EXPECT_EQ(table[i].Extension, row.extension);
        // The separator row has no codes and opens no exporter, so the loop stops there.
        if (i == 17)
            break;
        // The row's codes open the exporter that writes its extension; FLC
        // alone has no encoder in this build.
        media::MovieExporter exporter;
        const bool opens = exporter.OpenExporter(table[i].FileType, table[i].Creator);
        EXPECT_EQ(opens, table[i].Title != "FLC");
        if (opens) {
            EXPECT_EQ(exporter.FileNameExtension(), table[i].Extension);
        }
    }
}

TEST(ExportFormatTable, EnumeratedComponentsAppendOnlyNewNamesInOrder)
{
    struct Case {
        const char* what;
        std::vector<ExportComponent> components;
        std::vector<std::string> appendedTitles;
    };
    // A name matching a fixed row, the "--" separator included, or one appended earlier adds no
    // row; the comparison is case sensitive, so "avi" is new.
    const Case cases[] = {
        {"only fixed names", {{"AVI", "VfW ", "xxxx"}, {"Wave", "WAVE", "soun"}}, {}},
        {"a new name", {{"Ogg Theora", "OggS", "xiph"}}, {"Ogg Theora"}},
        {"two components of one new name",
         {{"Flash Video", "FLV1", "abcd"}, {"Flash Video", "FLV2", "efgh"}}, {"Flash Video"}},
        {"fixed, new, repeated and separator-like names keep the enumeration order",
         {{"Zeta", "zzzz", "zzzz"}, {"AVI", "VfW ", "appl"}, {"Alpha", "aaaa", "aaaa"},
          {"--", "dash", "dash"}, {"Zeta", "zzz2", "zzz2"}},
         {"Zeta", "Alpha"}},
        {"letter case makes another name", {{"avi", "avi ", "lowr"}}, {"avi"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto table = buildFrom(c.components);
        EXPECT_EQ(titlesFrom(table, 18), c.appendedTitles);
    }
}

TEST(ExportFormatTable, EnumeratedRowTakesTheFirstComponentsCodesAndNoExtension)
{
    // Only the first Flash Video component adds a row; the second has the same name.
    const auto table = buildFrom({{"AVI", "VfW ", "othr"}, {"Flash Video", "FLV1", "abcd"}, {"Flash Video", "FLV2", "efgh"}});
    ASSERT_EQ(table.size(), 19u);
    // The fixed AVI row keeps its own creator code rather than the enumerated component's "othr".
    EXPECT_EQ(table[5].Creator, "appl"); // the fixed row stands for the component of its name
    EXPECT_EQ(table[18].FileType, "FLV1");
    EXPECT_EQ(table[18].Creator, "abcd");
    EXPECT_EQ(table[18].Extension, "");
}

} // namespace
