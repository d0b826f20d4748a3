/*
 * Checks the table of export formats that InstalledExportComponents returns: a fixed run of
 * well-known formats comes first, in a set order with their subtype and manufacturer codes and
 * file extensions, followed by rows for other muxers, each under manufacturer "Corv".
 * FindExportComponent looks a row up by its code pair, and the tests check that MovieExporter
 * opens, or refuses, the same formats.
 */
#include "platform/media/codec/ExportComponent.h"
#include "platform/media/export/MovieExporter.h"

#include <gtest/gtest.h>

#include <set>

using namespace media;

namespace {

TEST(ExportComponents, FixedFormatsComeFirstWithTheirCodes)
{
    // Expected values for one fixed row, compared field by field against the table at the same
    // index.
    struct Row {
        const char* name;
        std::string subType, manufacturer;
        const char* extension;
    };
    // Every well-known format this build writes; FLC has no encoder.
    const std::vector<Row> fixed = {
        {"QuickTime Movie", "MooV", "appl", "mov"}, {"3G", "3gpp", "appl", "3gp"},
        {"AIFF", "AIFF", "musi", "aif"},           {"Apple TV", "M4VH", "appl", "m4v"},
        {"AU", "ULAW", "soun", "mov"},              {"AVI", "VfW ", "appl", "avi"},
        {"DivX", "VfW ", "DARC", "divx"},           {"DV Stream", "dvc!", "appl", "dv"},
        {"Hinted Movie", "MooV", "hint", "mov"},    {"Image Sequence", "grex", "appl", "png"},
        {"iPhone", "M4VH", "appl", "m4v"},          {"iPhone (Cellular)", "iphE", "appl", "3gp"},
        {"iPod", "M4V ", "appl", "m4v"},            {"MPEG-4", "mpg4", "appl", "mp4"},
        {"Wave", "WAVE", "soun", "wav"},            {"Windows Media", "ASF_", "TELE", "wmv"},
    };
    const auto& components = InstalledExportComponents();
    // Strictly greater, because muxer rows must follow the fixed ones; this also keeps
    // components[i] in range in the loop below.
    ASSERT_GT(components.size(), fixed.size());
    for (size_t i = 0; i < fixed.size(); ++i) {
        SCOPED_TRACE(fixed[i].name);
        EXPECT_EQ(components[i].name, fixed[i].name);
        EXPECT_EQ(components[i].subType, fixed[i].subType);
        EXPECT_EQ(components[i].manufacturer, fixed[i].manufacturer);
        EXPECT_EQ(components[i].extension, fixed[i].extension);
    }
    // A second call returning the same address shows that the table is built once and that
    // references to it stay valid.
    EXPECT_EQ(&InstalledExportComponents(), &components) << "built once, stable";

    // Shared codes open the first of their rows; FLC does not open.
    EXPECT_EQ(FindExportComponent("M4VH", "appl")->name, "Apple TV");
    // "MooV" is also QuickTime Movie's subtype, so the manufacturer alone decides which row is
    // found.
    EXPECT_EQ(FindExportComponent("MooV", "hint")->name, "Hinted Movie");
    EXPECT_EQ(FindExportComponent("FLC ", "appl"), nullptr);
    // Codes are compared whole: "VfW" without its trailing blank matches nothing.
    EXPECT_EQ(FindExportComponent("VfW", "appl"), nullptr) << "the blank is part of the code";
    MovieExporter exporter;
    EXPECT_FALSE(exporter.OpenExporter("FLC ", "appl"));
    EXPECT_EQ(exporter.LastError(), ExportError::kNoExporter);
    // After a failed open there is no extension.
    EXPECT_EQ(exporter.FileNameExtension(), "");
    EXPECT_TRUE(exporter.OpenExporter("VfW ", "DARC"));
    EXPECT_EQ(exporter.FileNameExtension(), "divx");
}

TEST(ExportComponents, OtherMuxersFollowWithUniqueCodesAndNoPseudoFormats)
{
    const auto& components = InstalledExportComponents();
    std::set<std::string> fixedMuxers, subTypes, names, muxers;
    // Collects the fixed rows' muxers up to the first "Corv" row; the assert then requires that
    // such a row exists.
    size_t i = 0;
    for (; i < components.size() && components[i].manufacturer != "Corv"; ++i)
        fixedMuxers.insert(components[i].muxer);
    ASSERT_LT(i, components.size());
    for (; i < components.size(); ++i) {
        const ExportComponent& c = components[i];
        SCOPED_TRACE(c.muxer);
        EXPECT_EQ(c.manufacturer, "Corv");
        EXPECT_EQ(c.subType.size(), 4u);
        // insert().second is false for a repeat, so each subtype and name may appear only once.
        EXPECT_TRUE(subTypes.insert(c.subType).second);
        EXPECT_TRUE(names.insert(c.name).second);
        EXPECT_FALSE(c.name.empty());
        EXPECT_FALSE(c.extension.empty());
        EXPECT_FALSE(c.videoEncoder.empty() && c.audioEncoder.empty());
        EXPECT_FALSE(fixedMuxers.count(c.muxer)) << "already a fixed row";
        muxers.insert(c.muxer);
        // The lookup must return this very element, which also proves that its code pair is
        // unique.
        EXPECT_EQ(FindExportComponent(c.subType, c.manufacturer), &c);
    }
    for (const char* common : {"matroska", "webm", "flv", "mpegts", "ogg"})
        EXPECT_TRUE(muxers.count(common)) << common;
    for (const char* pseudo : {"null", "md5", "framecrc", "image2pipe", "tee", "segment", "hls", "rtp", "fifo"})
        EXPECT_FALSE(muxers.count(pseudo)) << pseudo;
}

} // namespace
