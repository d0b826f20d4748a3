#include "core/ExportFormat.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Builds a table from a scripted list of components, handed out in order.
std::vector<ExportFormat> buildFrom(const std::vector<ExportComponent>& components)
{
    std::vector<ExportFormat> table;
    size_t at = 0;
    BuildExporterTypes(table, [&]() -> std::optional<ExportComponent> {
        if (at == components.size())
            return std::nullopt;
        return components[at++];
    });
    return table;
}

std::vector<std::string> titlesFrom(const std::vector<ExportFormat>& table, size_t first)
{
    std::vector<std::string> titles;
    for (size_t i = first; i < table.size(); ++i)
        titles.push_back(table[i].Title);
    return titles;
}

TEST(ExportFormatTable, FixedRowsKeepTheirExactFourByteCodes)
{
    const auto table = buildFrom({});
    ASSERT_EQ(table.size(), 18u);
    struct Row { size_t index; const char* title; const char* fileType; const char* creator; const char* extension; };
    const Row rows[] = {
        {0, "QuickTime Movie", "MooV", "appl", "mov"},
        {4, "AU", "ULAW", "soun", "mov"},
        {5, "AVI", "VfW ", "appl", "avi"},
        {6, "DivX", "VfW ", "DARC", "divx"},
        {8, "FLC", "FLC ", "appl", "flc"},
        {9, "Hinted Movie", "MooV", "hint", "mov"},
        {12, "iPhone (Cellular)", "iphE", "appl", "3gp"},
        {13, "iPod", "M4V ", "appl", "m4v"},
        {14, "MPEG-4", "mpg4", "appl", "mp4"},
        {16, "Windows Media", "ASF_", "TELE", "wmv"},
        {17, "--", "", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.title);
        EXPECT_EQ(table[row.index].Title, row.title);
        EXPECT_EQ(table[row.index].FileType, row.fileType);
        EXPECT_EQ(table[row.index].Creator, row.creator);
        EXPECT_EQ(table[row.index].Extension, row.extension);
    }
    for (size_t i = 0; i < 17; ++i) {
        EXPECT_EQ(table[i].FileType.size(), 4u) << table[i].Title;
        EXPECT_EQ(table[i].Creator.size(), 4u) << table[i].Title;
        EXPECT_FALSE(table[i].Extension.empty()) << table[i].Title;
    }
    EXPECT_EQ(titlesFrom(table, 0),
              (std::vector<std::string>{"QuickTime Movie", "3G", "AIFF", "Apple TV", "AU", "AVI", "DivX",
                                        "DV Stream", "FLC", "Hinted Movie", "Image Sequence", "iPhone",
                                        "iPhone (Cellular)", "iPod", "MPEG-4", "Wave", "Windows Media", "--"}));
}

TEST(ExportFormatTable, EnumeratedComponentsAppendOnlyNewNamesInOrder)
{
    struct Case {
        const char* what;
        std::vector<ExportComponent> components;
        std::vector<std::string> appendedTitles;
    };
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
    const auto table = buildFrom({{"AVI", "VfW ", "othr"}, {"Flash Video", "FLV1", "abcd"}, {"Flash Video", "FLV2", "efgh"}});
    ASSERT_EQ(table.size(), 19u);
    EXPECT_EQ(table[5].Creator, "appl"); // the fixed row stands for the component of its name
    EXPECT_EQ(table[18].FileType, "FLV1");
    EXPECT_EQ(table[18].Creator, "abcd");
    EXPECT_EQ(table[18].Extension, "");
}

} // namespace
