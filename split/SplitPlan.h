// The segments of one split and the names of their files, worked out from
// the split window's settings before anything is written.
//
// Pure: no file, movie or window is touched; the key frames come in as a
// function. The window and `corvantel-media split` both plan through here
// and write the plan with WriteSplit (SplitRun.h).
//
// The rules, in seconds of the source's time line:
//  - Segment-length mode: the span S..E (the start and stop points) is cut
//    every L seconds, L = the length times its unit; the count is the span
//    over L taken up to the next whole number, with half a frame of
//    tolerance (310 frames in 10-frame pieces are 31 segments whatever the
//    rounding of 29.97 fps), so the last segment is the rest of the span.
//  - Equal-segments mode: the span in N equal segments.
//  - A start or stop point past the movie's end counts as its end.
//  - Clip-list mode: one segment per clip, S..E being the whole movie; a
//    clip that ends past the movie's end is cut there.
//  - Neither count goes beyond the frames in the span. A stop point past
//    the movie's end cuts at the end; a start point past it is an error.
//  - With key frames on, in the two segment modes every cut but the stop
//    point moves to the next key frame (to the stop point when there is none
//    before it); segment i runs from cut i to cut i + 1, so the segments
//    still cover the span once, and a segment left empty is dropped before
//    the files are numbered. In clip-list mode a clip's start moves to the
//    next key frame and the clip keeps its length from there, cut at the
//    movie's end (it stays where it was when that would leave less than
//    half a frame).
//  - Files are named root + separator + number + "." + extension; the
//    number has as many digits as calcForm gives for the count; a root name
//    and separator longer than 30 characters together keep the first 25
//    characters of the root name.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

enum class SplitMode { SegmentLength, EqualSegments, ClipList };

// The unit of the segment length: the rows of the window's unit popup.
enum class LengthUnit { Frame = 0, Second = 1, Minute = 2, Hour = 3 };

// One clip of the clip list, in seconds.
struct ClipMark {
    double start = 0;
    double end = 0;
};

// From a time in seconds, the time of the first video key frame at or after
// it; -1 when there is none. Left empty for a movie that cannot tell (one
// without video): then nothing moves.
using KeyFrameFinder = std::function<double(double seconds)>;

struct SplitSettings {
    SplitMode mode = SplitMode::SegmentLength;
    double duration = 0; // the movie's, seconds
    double fps = 29.97;  // the movie's frame rate; gives a frame's length
    // The start and stop points: 0 and the duration unless the window's
    // check boxes say otherwise. Clip-list mode ignores them.
    double startPoint = 0;
    double stopPoint = 0;
    double lengthValue = 0; // the segment length's field, as Val reads it
    LengthUnit unit = LengthUnit::Second;
    double segmentCount = 0; // the number of segments' field, as Val reads it
    std::vector<ClipMark> clips;
    bool atKeyFrames = false;
    KeyFrameFinder nextKeyFrame;
    std::string rootName;
    std::string separator;
    std::string extension; // without the dot
};

struct PlannedSegment {
    double start = 0;  // seconds of the source
    double length = 0; // seconds
    std::string fileName;
};

struct SplitPlan {
    // The message that stops the split before anything is written; empty
    // when the segments can be written.
    std::string error;
    std::vector<PlannedSegment> segments;
};

SplitPlan PlanSplit(const SplitSettings& settings);

// The segments of a split without their files' names: the message that
// stops the split (empty when it can go on; the root name is not looked
// at), the number of files it writes, and each segment's start and length
// in seconds, handed to `each` in order and not kept, so that a count of
// many thousands costs no memory. The length line and the timeline's
// markers come from here, PlanSplit's segments too.
struct SplitOutline {
    std::string error;
    std::int32_t files = 0;
};
using SegmentVisitor = std::function<void(double start, double length)>;
SplitOutline OutlineSplit(const SplitSettings& settings, const SegmentVisitor& each = {});

// The number pattern of the files for the index of the last segment: "#"
// up to 9 segments, "0#" up to 99, "00#" up to 999, then "0000#".
std::string calcForm(std::int32_t lastIndex);

// The text between root name and number for a row of the separator popup:
// "", " ", "_", "-" for "Nothing", "Space", "Underscore", "Dash".
std::string SeparatorText(int row);

// The number of segments of `length` seconds in a span, as the split counts
// them: up to the next whole number, with half a frame of tolerance, at
// least one for a span of half a frame or more and none for less.
std::int32_t SegmentCount(double span, double length, double fps);

// The length of one unit in seconds at a frame rate.
double SecondsPerUnit(LengthUnit unit, double fps);
