// The export's plan on packet indexes written by hand: which way the
// picture goes and which packets each run of a segment reads, for closed
// and open groups of pictures, cuts between key frames and joins.
#include "platform/media/codec/ExportComponent.h"
#include "platform/media/export/ExportPlan.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <sstream>

using namespace media;

namespace {

// A video-only H.264 index at 25 frames a second, one tick a frame, from
// packets in decode order written as "I0 P3 B1 B2 ...": the letter gives
// the kind (I a key frame), the number the frame shown (its presentation
// time in frames). Decode times run one frame ahead of the first.
std::shared_ptr<MediaIndex> Index(const std::string& decodeOrder)
{
    auto index = std::make_shared<MediaIndex>();
    index->path = "hand-made.mp4";
    index->video.stream = 0;
    index->video.timeBase = AVRational{1, 25};
    index->frameRate = AVRational{25, 1};
    index->video.parameters.reset(avcodec_parameters_alloc());
    AVCodecParameters& par = *index->video.parameters;
    par.codec_type = AVMEDIA_TYPE_VIDEO;
    par.codec_id = AV_CODEC_ID_H264;
    par.width = 160;
    par.height = 120;
    par.format = AV_PIX_FMT_YUV420P;
    par.profile = 100;
    // A configuration record: version 1, High, one SPS and one PPS.
    const uint8_t avcc[] = {1, 100, 0, 30, 0xff, 0xe1, 0, 4, 0x67, 100, 0, 30, 1, 0, 2, 0x68, 0xce};
    par.extradata = static_cast<uint8_t*>(av_mallocz(sizeof avcc + AV_INPUT_BUFFER_PADDING_SIZE));
    std::copy(std::begin(avcc), std::end(avcc), par.extradata);
    par.extradata_size = int(sizeof avcc);
    std::istringstream words(decodeOrder);
    std::string word;
    int64_t dts = -1;
    while (words >> word) {
        IndexedPacket p;
        p.key = word[0] == 'I';
        p.pts = std::stoll(word.substr(1));
        p.dts = dts++;
        p.duration = 1;
        p.size = 100;
        index->video.packets.push_back(p);
    }
    for (uint32_t n = 0; n < index->video.packets.size(); ++n)
        index->video.byPts.push_back(n);
    std::sort(index->video.byPts.begin(), index->video.byPts.end(),
              [&](uint32_t a, uint32_t b) { return index->video.packets[a].pts < index->video.packets[b].pts; });
    index->duration = index->video.byPts.size() / 25.0;
    Tabulate(*index);
    return index;
}

// Key frames listed here restart decoding; the others are recovery points.
struct TableProbe : KeyFrameProbe {
    std::set<int64_t> fresh; // presentation times
    bool all = true;
    bool StartsAfresh(const MediaIndex& source, int64_t packet) override
    {
        return all || fresh.count(source.video.packets[size_t(packet)].pts);
    }
};

// Closed groups of 12 with two B-frames between references, 36 frames.
const char* kClosed = "I0 P3 B1 B2 P6 B4 B5 P9 B7 B8 P11 B10 "
                      "I12 P15 B13 B14 P18 B16 B17 P21 B19 B20 P23 B22 "
                      "I24 P27 B25 B26 P30 B28 B29 P33 B31 B32 P35 B34";
// Open groups: the B-frames after each later key frame are shown before it.
const char* kOpen = "I0 P3 B1 B2 P6 B4 B5 P9 B7 B8 "
                    "I12 B10 B11 P15 B13 B14 P18 B16 B17 P21 B19 B20 "
                    "I24 B22 B23 P27 B25 B26 P30 B28 B29 P33 B31 B32 P35 B34";

// Every frame a key frame (MJPEG, ProRes, DV and the like).
const char* kIntra = "I0 I1 I2 I3 I4 I5 I6 I7 I8 I9 I10 I11";

struct PlannedRun {
    bool copied;
    int64_t first, last;   // packet numbers
    int64_t from, to;      // frames shown
    bool operator==(const PlannedRun&) const = default;
};

std::vector<PlannedRun> RunsOf(const ExportSegment& s)
{
    std::vector<PlannedRun> runs;
    for (const VideoRun& r : s.video.runs)
        runs.push_back({r.copied, r.firstPacket, r.lastPacket, r.showFrom, r.showTo});
    return runs;
}

TEST(ExportPlan, ChoosesTheWayEachPieceAllowsAndTheRunsItReads)
{
    struct Piece {
        int from, to; // frames
    };
    struct Case {
        const char* what;
        const char* order;
        const char* format;
        std::vector<Piece> pieces;
        StreamAction way;
        std::vector<PlannedRun> firstRuns; // of the first piece
        int64_t delay;              // ticks
    };
    const auto C = StreamAction::Copy, S = StreamAction::Smart, E = StreamAction::Encode;
    const std::vector<Case> cases = {
        {"a whole group", kClosed, "QuickTime Movie", {{12, 24}}, C, {{true, 12, 23, 12, 24}}, 1},
        {"groups joined", kClosed, "Matroska", {{24, 36}, {0, 12}}, C, {{true, 24, 35, 24, 36}}, 1},
        // Re-encoded up to key frame 24, copied from it; B25 and B26 need
        // P27 shown at 27: copied as far as I24, re-encoded from 25.
        {"mid-group, smart", kClosed, "Matroska", {{17, 27}}, S,
         {{false, 12, 23, 17, 24}, {true, 24, 24, 24, 25}, {false, 24, 27, 25, 27}}, 0},
        // The MP4/QuickTime family the same way: no frame is copied that
        // the piece does not show. B28 and B29 need P30, past the end.
        {"mid-group into MPEG-4", kClosed, "MPEG-4", {{17, 30}}, S,
         {{false, 12, 23, 17, 24}, {true, 24, 27, 24, 28}, {false, 24, 30, 28, 30}}, 1},
        // The end at 26 needs P27, shown after it: 25 is re-encoded.
        {"end before a later reference", kClosed, "MPEG-4", {{12, 26}}, S,
         {{true, 12, 24, 12, 25}, {false, 24, 26, 25, 26}}, 1},
        {"no key frame inside", kClosed, "Matroska", {{17, 20}}, E, {}, 0},
        {"no key frame inside, QuickTime", kClosed, "QuickTime Movie", {{17, 20}}, E, {}, 0},
        // An interior cut between key frames, smart as well.
        {"join cut mid-group", kClosed, "QuickTime Movie", {{0, 12}, {17, 24}}, S, {{true, 0, 11, 0, 12}}, 1},
        // Open groups: a copy from key frame 12 leaves out B10 and B11.
        {"open group at its key frame", kOpen, "Matroska", {{12, 22}}, C, {{true, 10, 21, 12, 22}}, 1},
        // A cut on B11 decodes from the group before; no key frame inside
        // restarts decoding without the group before it.
        {"open group, leading picture", kOpen, "QuickTime Movie", {{11, 20}}, E, {}, 0},
        // Every frame a key frame: any cut copies.
        {"intra-only, any cut", kIntra, "QuickTime Movie", {{3, 9}}, C, {{true, 3, 8, 3, 9}}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto index = Index(c.order);
        std::vector<MovieSegment> segments;
        for (const Piece& p : c.pieces)
            segments.push_back(MovieSegment{index, p.from / 25.0, (p.to - p.from) / 25.0});
        const ExportComponent* component = FindExportComponentByName(c.format);
        ASSERT_TRUE(component);
        TableProbe probe;
        ExportPlan plan;
        ASSERT_TRUE(ExportPlan::Make(*component, ExportSettings{}, segments, probe, plan).Ok());
        EXPECT_EQ(StreamActionName(plan.video), std::string(StreamActionName(c.way)));
        EXPECT_EQ(plan.audio, StreamAction::None);
        if (c.way == E)
            continue;
        EXPECT_EQ(RunsOf(plan.segments.front()), c.firstRuns);
        EXPECT_EQ(plan.decodeDelay, c.delay);
        // The segment's video starts where its first frame is shown.
        EXPECT_EQ(plan.segments.front().video.zeroPts, c.pieces.front().from);
    }
}

// A picture that starts a little after its segment (a reorder delay, a
// tool's start offset) begins the segment in the output, the sound keeping
// its distance to it; one that starts much later keeps its place.
TEST(ExportPlan, APictureStartingJustAfterItsSegmentBeginsItInTheOutput)
{
    struct Case {
        const char* order;
        int lastFrame;
        double zero;     // seconds of the source on the seam
        int64_t zeroPts; // the picture's time there
    };
    for (const Case& c : {Case{"I2 P3 P4 P5 P6 P7 P8 P9", 9, 2 / 25.0, 2}, Case{"I20 P21 P22 P23", 23, 0, 0}}) {
        SCOPED_TRACE(c.order);
        auto index = Index(c.order);
        index->duration = (c.lastFrame + 1) / 25.0;
        TableProbe probe;
        ExportPlan plan;
        ASSERT_TRUE(ExportPlan::Make(*FindExportComponentByName("Matroska"), ExportSettings{}, {{index, 0, index->duration}},
                                     probe, plan)
                        .Ok());
        EXPECT_EQ(plan.video, StreamAction::Copy);
        EXPECT_NEAR(plan.segments.front().zero, c.zero, 1e-9);
        EXPECT_EQ(plan.segments.front().video.zeroPts, c.zeroPts);
    }
}

TEST(ExportPlan, SmartCopiesOnlyFromKeyFramesThatRestartDecoding)
{
    auto index = Index(kClosed);
    const std::vector<MovieSegment> segments = {{index, 5 / 25.0, 30 / 25.0}};
    TableProbe probe;
    probe.all = false;
    probe.fresh = {0, 24}; // 12 is only a recovery point
    ExportPlan plan;
    ASSERT_TRUE(ExportPlan::Make(*FindExportComponentByName("Matroska"), ExportSettings{}, segments, probe, plan).Ok());
    ASSERT_EQ(plan.video, StreamAction::Smart);
    const std::vector<PlannedRun> runs = RunsOf(plan.segments.front());
    ASSERT_FALSE(runs.empty());
    EXPECT_EQ(runs.front(), (PlannedRun{false, 0, 23, 5, 24}));
    EXPECT_EQ(runs[1].first, 24);
}

TEST(ExportPlan, PiecesEndOnFrameStartsAndEmptyOnesGo)
{
    auto index = Index(kClosed);
    // 0.5 s lies halfway between frames 12 and 13: the earlier; a piece
    // within one frame's first half is empty.
    const std::vector<MovieSegment> segments = {{index, 0.5, 0.5}, {index, 0.29, 0.005}};
    TableProbe probe;
    ExportPlan plan;
    ASSERT_TRUE(ExportPlan::Make(*FindExportComponentByName("Matroska"), ExportSettings{}, segments, probe, plan).Ok());
    ASSERT_EQ(plan.segments.size(), 1u);
    EXPECT_NEAR(plan.segments[0].start, 12 / 25.0, 1e-9);
    EXPECT_NEAR(plan.segments[0].length, 0.52, 1e-9);
    EXPECT_NEAR(plan.total, 0.52, 1e-9);

    ExportPlan nothing;
    EXPECT_EQ(ExportPlan::Make(*FindExportComponentByName("Matroska"), ExportSettings{}, {{index, 0.29, 0.005}}, probe,
                               nothing)
                  .Error(),
              ExportError::kNothingToExport);
}

} // namespace
