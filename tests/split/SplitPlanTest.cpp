#include "split/SplitPlan.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

struct Piece {
    double start, length;
};

// A movie of `duration` seconds at 25 fps split over its whole length.
SplitSettings Movie(double duration, SplitMode mode = SplitMode::SegmentLength)
{
    SplitSettings s;
    s.mode = mode;
    s.duration = duration;
    s.fps = 25;
    s.startPoint = 0;
    s.stopPoint = duration;
    s.rootName = "clip";
    s.extension = "mov";
    return s;
}

SplitSettings Length(double duration, double value, LengthUnit unit = LengthUnit::Second)
{
    SplitSettings s = Movie(duration);
    s.lengthValue = value;
    s.unit = unit;
    return s;
}

// Key frames at the given times.
KeyFrameFinder Keys(std::vector<double> times)
{
    return [times](double t) {
        for (double k : times)
            if (k >= t)
                return k;
        return -1.0;
    };
}

// Key frames every `every` seconds.
KeyFrameFinder KeysEvery(double every)
{
    return [every](double t) { return std::ceil(t / every - 1e-9) * every; };
}

void ExpectPieces(const SplitPlan& plan, const std::vector<Piece>& expected)
{
    ASSERT_EQ(plan.error, "");
    ASSERT_EQ(plan.segments.size(), expected.size());
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_NEAR(plan.segments[i].start, expected[i].start, 1e-9) << "segment " << i;
        EXPECT_NEAR(plan.segments[i].length, expected[i].length, 1e-9) << "segment " << i;
    }
}

// The segments follow one another without gap or overlap from `from` to `to`.
void ExpectCovers(const SplitPlan& plan, double from, double to)
{
    ASSERT_FALSE(plan.segments.empty());
    double at = from;
    for (const PlannedSegment& p : plan.segments) {
        EXPECT_NEAR(p.start, at, 1e-9);
        at = p.start + p.length;
    }
    EXPECT_NEAR(at, to, 1e-9);
}

} // namespace

TEST(SplitPlan, SegmentLengthMode)
{
    struct Case {
        const char* what;
        SplitSettings settings;
        std::vector<Piece> pieces;
    };
    SplitSettings shortSpan = Length(20, 1);
    shortSpan.startPoint = 3;
    shortSpan.stopPoint = 3.4;
    SplitSettings stopAt60 = Length(100, 25);
    stopAt60.stopPoint = 60;
    SplitSettings stopPastTheEnd = Length(10, 5);
    stopPastTheEnd.stopPoint = 50;
    const Case cases[] = {
        {"10 s in 5 s", Length(10, 5), {{0, 5}, {5, 5}}},
        {"10.5 s in 5 s", Length(10.5, 5), {{0, 5}, {5, 5}, {10, 0.5}}},
        {"12 s in 4.5 s", Length(12, 4.5), {{0, 4.5}, {4.5, 4.5}, {9, 3}}},
        {"0.4 s in 1 s", shortSpan, {{3, 0.4}}},
        {"stop point at 60 s", stopAt60, {{0, 25}, {25, 25}, {50, 10}}},
        {"2 minutes over 150 s", Length(150, 2, LengthUnit::Minute), {{0, 120}, {120, 30}}},
        {"an hour over 600 s", Length(600, 1, LengthUnit::Hour), {{0, 600}}},
        {"1e308 hours over 600 s", Length(600, 1e308, LengthUnit::Hour), {{0, 600}}},
        {"stop point past the end", stopPastTheEnd, {{0, 5}, {5, 5}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ExpectPieces(PlanSplit(c.settings), c.pieces);
    }
}

TEST(SplitPlan, FramesAsTheUnit)
{
    // 30 frames at 29.97 fps are about 1.001 s: 10 s give 10 segments, the
    // last about 0.99 s.
    SplitSettings s = Length(10, 30, LengthUnit::Frame);
    s.fps = 29.97;
    SplitPlan plan = PlanSplit(s);
    ASSERT_EQ(plan.segments.size(), 10u);
    EXPECT_NEAR(plan.segments[1].start, 30 / 29.97, 1e-9);
    EXPECT_NEAR(plan.segments.back().length, 10 - 9 * 30 / 29.97, 1e-9);
    ExpectCovers(plan, 0, 10);

    // 310 frames of 1001/30000 s in 10-frame pieces are 31 segments,
    // although the quotient comes out a hair above 31.
    const double fps = 30000.0 / 1001;
    s = Length(310 * 1001 / 30000.0, 10, LengthUnit::Frame);
    s.fps = fps;
    plan = PlanSplit(s);
    ASSERT_EQ(plan.segments.size(), 31u);
    EXPECT_NEAR(plan.segments.back().length, 10 / fps, 1e-9);
    ExpectCovers(plan, 0, 310 * 1001 / 30000.0);
}

TEST(SplitPlan, SegmentCounts)
{
    const double ntsc = 30000.0 / 1001;
    const struct {
        double span, length, fps;
        std::int32_t count;
    } cases[] = {
        {10, 5, 25, 2},
        {10.5, 5, 25, 3},
        {10.01, 5, 25, 2}, // less than half a frame over: no segment of its own
        {310 / ntsc, 10 / ntsc, ntsc, 31},
        {0.02, 1, 25, 1},
        {0.019, 1, 25, 0},
        {0, 1, 25, 0},
        {600, 7200, 25, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SegmentCount(c.span, c.length, c.fps), c.count) << c.span << " / " << c.length;
}

TEST(SplitPlan, EqualSegmentsMode)
{
    SplitSettings s = Movie(100, SplitMode::EqualSegments);
    s.segmentCount = 5;
    s.startPoint = 10;
    s.stopPoint = 70;
    ExpectPieces(PlanSplit(s), {{10, 12}, {22, 12}, {34, 12}, {46, 12}, {58, 12}});

    // No more segments than frames: 0.4 s at 25 fps hold 10 frames.
    s.startPoint = 2;
    s.stopPoint = 2.4;
    s.segmentCount = 50;
    const SplitPlan plan = PlanSplit(s);
    ASSERT_EQ(plan.segments.size(), 10u);
    EXPECT_NEAR(plan.segments[0].length, 0.04, 1e-9);
    ExpectCovers(plan, 2, 2.4);
}

TEST(SplitPlan, ClipListMode)
{
    SplitSettings s = Movie(25, SplitMode::ClipList);
    // The split points do not apply; the movie's end clamps a clip.
    s.startPoint = 6;
    s.stopPoint = 7;
    s.clips = {{5, 8}, {20, 30}, {1, 2}};
    ExpectPieces(PlanSplit(s), {{5, 3}, {20, 5}, {1, 1}});
}

TEST(SplitPlan, KeyFramesMoveTheCutsNotTheStarts)
{
    struct Case {
        const char* what;
        SplitSettings settings;
        KeyFrameFinder keys;
        std::vector<Piece> pieces;
    };
    SplitSettings stopAt15 = Length(25, 6);
    stopAt15.stopPoint = 15;
    SplitSettings equal = Movie(30, SplitMode::EqualSegments);
    equal.segmentCount = 4;
    const Case cases[] = {
        // 5 s pieces over key frames every 2 s: each cut moves to its key
        // frame and the next piece begins where the last one ended.
        {"5 s over keys every 2 s", Length(30, 5), KeysEvery(2),
         {{0, 6}, {6, 4}, {10, 6}, {16, 4}, {20, 6}, {26, 4}}},
        // A group longer than a piece: the empty pieces go before numbering.
        {"3 s over keys every 10 s", Length(30, 3), KeysEvery(10), {{0, 10}, {10, 10}, {20, 10}}},
        // No key frame after a cut: nothing more is cut.
        {"no key frame after 10 s", Length(25, 5), Keys({0, 10}), {{0, 10}, {10, 15}}},
        // A key frame past the stop point counts as none.
        {"key frame after the stop point", stopAt15, Keys({0, 10, 20}), {{0, 10}, {10, 5}}},
        {"equal segments", equal, Keys({0, 4, 8.5, 16, 24}), {{0, 8.5}, {8.5, 7.5}, {16, 8}, {24, 6}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SplitSettings s = c.settings;
        s.atKeyFrames = true;
        s.nextKeyFrame = c.keys;
        const SplitPlan plan = PlanSplit(s);
        ExpectPieces(plan, c.pieces);
        ExpectCovers(plan, s.startPoint, s.stopPoint);
        // Off, the same settings cut where the user asked.
        s.atKeyFrames = false;
        EXPECT_NEAR(PlanSplit(s).segments.at(1).start, s.mode == SplitMode::SegmentLength ? s.lengthValue : 7.5, 1e-9);
    }

    // The start point moves too.
    SplitSettings s = Length(30, 10);
    s.startPoint = 1;
    s.atKeyFrames = true;
    s.nextKeyFrame = KeysEvery(2);
    ExpectPieces(PlanSplit(s), {{2, 10}, {12, 10}, {22, 8}});

    // No key frame between the start and stop points.
    s.startPoint = 12;
    s.nextKeyFrame = Keys({0, 10});
    EXPECT_EQ(PlanSplit(s).error, "Error: There is no key frame between the start point and the stop point");

    // A movie that cannot tell (no video) is cut as asked.
    s.nextKeyFrame = nullptr;
    ExpectPieces(PlanSplit(s), {{12, 10}, {22, 8}});
}

TEST(SplitPlan, KeyFramesMoveAClipsStartAndKeepItsLength)
{
    SplitSettings s = Movie(60, SplitMode::ClipList);
    s.atKeyFrames = true;
    s.nextKeyFrame = Keys({0, 10.4, 31, 50});
    s.clips = {
        {10, 20},   // runs from its key frame for its full length
        {30, 30.8}, // the next key frame lies past its end: the clip moves all the same
        {48, 58},   // pushed past the movie's end: cut there
        {55, 58},   // no key frame after it: the start stays
    };
    ExpectPieces(PlanSplit(s), {{10.4, 10}, {31, 0.8}, {50, 10}, {55, 3}});

    // A key frame that would leave less than half a frame of the movie.
    s.nextKeyFrame = Keys({59.99});
    s.clips = {{59.5, 59.8}};
    ExpectPieces(PlanSplit(s), {{59.5, 0.3}});
}

// A stop point past the movie's end cuts at the end (a start point past it
// is refused: see the table below).
TEST(SplitPlan, AStopPointPastTheMoviesEndMeansItsEnd)
{
    SplitSettings four = Movie(10, SplitMode::EqualSegments);
    four.segmentCount = 4;
    four.stopPoint = 12;
    ExpectPieces(PlanSplit(four), {{0, 2.5}, {2.5, 2.5}, {5, 2.5}, {7.5, 2.5}});

    SplitSettings twos = Length(10, 2);
    twos.stopPoint = 10.5;
    ExpectPieces(PlanSplit(twos), {{0, 2}, {2, 2}, {4, 2}, {6, 2}, {8, 2}});
}

TEST(SplitPlan, WhatCannotBeSplitIsSaidBeforeAnythingIsWritten)
{
    struct Case {
        const char* what;
        SplitSettings settings;
        const char* error;
    };
    SplitSettings lengthZero = Length(10, 0);
    SplitSettings countZero = Movie(10, SplitMode::EqualSegments);
    SplitSettings noClips = Movie(10, SplitMode::ClipList);
    SplitSettings startAfterStop = Length(100, 5);
    startAfterStop.startPoint = 40;
    startAfterStop.stopPoint = 30;
    SplitSettings startPastTheEnd = Length(10, 5); // the stop point at the end
    startPastTheEnd.startPoint = 20;
    SplitSettings zeroSpan = Length(100, 5);
    zeroSpan.startPoint = zeroSpan.stopPoint = 30;
    SplitSettings backwards = noClips;
    backwards.clips = {{1, 2}, {5, 3}};
    SplitSettings pastTheEnd = noClips;
    pastTheEnd.clips = {{1, 2}, {3, 4}, {10, 12}};
    SplitSettings empty = noClips;
    empty.clips = {{4, 4}};
    SplitSettings slash = Length(10, 5);
    slash.rootName = "../clip";
    const Case cases[] = {
        {"length 0", lengthZero, "Error: Enter a segment length greater than zero"},
        {"count 0", countZero, "Error: Enter a number of segments above zero"},
        {"no clips", noClips, "Error: No splits defined in clip list"},
        {"start after stop", startAfterStop, "Error: The start point lies after the stop point"},
        {"start past the end", startPastTheEnd, "Error: The start point lies after the end of the movie"},
        {"zero span", zeroSpan, "Error: There is nothing to split between the start point and the stop point"},
        {"clip ends before it starts", backwards, "Error: Clip 2 ends before it starts"},
        {"clip starts past the end", pastTheEnd, "Error: Clip 3 starts after the end of the movie"},
        {"empty clip", empty, "Error: Clip 1 is shorter than one frame"},
        {"slash in the root name", slash, "Error: The root name cannot contain a slash (/)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const SplitPlan plan = PlanSplit(c.settings);
        EXPECT_EQ(plan.error, c.error);
        EXPECT_TRUE(plan.segments.empty());
    }
}

TEST(SplitPlan, NumberPatterns)
{
    const struct {
        std::int32_t lastIndex;
        const char* pattern;
    } cases[] = {{-1, "#"}, {0, "#"}, {8, "#"}, {9, "0#"}, {98, "0#"}, {99, "00#"}, {998, "00#"}, {999, "0000#"}, {5000, "0000#"}};
    for (const auto& c : cases)
        EXPECT_EQ(calcForm(c.lastIndex), c.pattern) << c.lastIndex;
}

TEST(SplitPlan, FileNames)
{
    struct Case {
        int segments;
        std::string root;
        int separatorRow; // the row of the separator popup
        std::string extension;
        std::string first, last;
    };
    const std::string r29(29, 'a'), r30(30, 'b'), r31(31, 'c');
    std::string accented30, accented25;
    for (int i = 0; i < 30; ++i)
        accented30 += "\xC3\xA9"; // é
    accented25 = accented30.substr(0, 50);
    const Case cases[] = {
        {9, "holiday", 2, "mov", "holiday_1.mov", "holiday_9.mov"},
        {12, "holiday", 2, "mov", "holiday_01.mov", "holiday_12.mov"},
        {100, "holiday", 2, "mov", "holiday_001.mov", "holiday_100.mov"},
        {1000, "holiday", 2, "mov", "holiday_00001.mov", "holiday_01000.mov"},
        {2, r29, 3, "mp4", r29 + "-1.mp4", r29 + "-2.mp4"},
        {2, r30, 3, "mp4", r30.substr(0, 25) + "-1.mp4", r30.substr(0, 25) + "-2.mp4"},
        {2, r30, 0, "mp4", r30 + "1.mp4", r30 + "2.mp4"},
        {2, r31, 0, "mp4", r31.substr(0, 25) + "1.mp4", r31.substr(0, 25) + "2.mp4"},
        {2, accented30, 1, "avi", accented25 + " 1.avi", accented25 + " 2.avi"}, // characters, not bytes
        {2, "", 2, "mov", "_1.mov", "_2.mov"},
        {2, "", 0, "mov", "1.mov", "2.mov"},
        {2, "clip", 0, "", "clip1.", "clip2."}, // no extension at all: the name ends in the dot
        {2, "clip", 4, "mov", "clip1.mov", "clip2.mov"}, // a row the popup lacks puts nothing between
        {2, "clip", -1, "mov", "clip1.mov", "clip2.mov"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.first);
        SplitSettings s = Movie(c.segments * 0.04, SplitMode::EqualSegments);
        s.segmentCount = c.segments;
        s.rootName = c.root;
        s.separator = SeparatorText(c.separatorRow);
        s.extension = c.extension;
        const SplitPlan plan = PlanSplit(s);
        ASSERT_EQ(plan.segments.size(), size_t(c.segments));
        EXPECT_EQ(plan.segments.front().fileName, c.first);
        EXPECT_EQ(plan.segments.back().fileName, c.last);
    }
}
