#include "split/SplitPlan.h"

#include "platform/ui/Text.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace {

struct Span {
    double start = 0;
    double end = 0;
};

std::string ClipText(size_t index)
{
    return "Clip " + ui::Str(static_cast<std::int64_t>(index) + 1);
}

// The cut that segment i of the two segment modes starts at: the start
// point plus i segments of `length` seconds, the stop point for i = count
// (the last cut of a length split closes a shorter segment). With key
// frames every cut but the last moves to its next key frame, not past the
// stop point (to the stop point when there is none).
double CutAt(std::int32_t i, double start, double stop, double length, std::int32_t count, const KeyFrameFinder* snap)
{
    if (i >= count)
        return stop;
    const double cut = start + i * length;
    if (!snap)
        return cut;
    const double key = (*snap)(cut);
    return key < 0 ? stop : std::min(std::max(key, cut), stop);
}

std::string BaseName(const std::string& root, const std::string& sep)
{
    if (ui::Len(root + sep) > 30)
        return ui::Left(root, 25) + sep;
    return root + sep;
}

} // namespace

std::string calcForm(std::int32_t lastIndex)
{
    if (lastIndex < 9)
        return "#";
    if (lastIndex < 99)
        return "0#";
    if (lastIndex < 999)
        return "00#";
    return "0000#";
}

std::string SeparatorText(int row)
{
    switch (row) {
    case 1: return " ";
    case 2: return "_";
    case 3: return "-";
    default: return "";
    }
}

double SecondsPerUnit(LengthUnit unit, double fps)
{
    switch (unit) {
    case LengthUnit::Frame: return 1 / fps;
    case LengthUnit::Second: return 1;
    case LengthUnit::Minute: return 60;
    case LengthUnit::Hour: return 3600;
    }
    return 1;
}

std::int32_t SegmentCount(double span, double length, double fps)
{
    const double halfFrame = 0.5 / (fps > 0 && std::isfinite(fps) ? fps : 29.97);
    if (!(span >= halfFrame) || !(length > 0))
        return 0;
    return std::max(ui::ToInt32(std::ceil((span - halfFrame) / length)), 1);
}

SplitOutline OutlineSplit(const SplitSettings& s, const SegmentVisitor& each)
{
    SplitOutline plan;
    const double fps = s.fps > 0 && std::isfinite(s.fps) ? s.fps : 29.97;
    const double frame = 1 / fps;
    const double halfFrame = frame / 2;
    const bool snap = s.atKeyFrames && s.nextKeyFrame;

    const auto add = [&](const Span& span) {
        ++plan.files;
        if (each)
            each(span.start, span.end - span.start);
    };
    if (s.mode == SplitMode::ClipList) {
        // Every clip is checked before any is handed on.
        std::vector<Span> spans;
        if (s.clips.empty()) {
            plan.error = "Error: No splits defined in clip list";
            return plan;
        }
        for (size_t i = 0; i < s.clips.size(); ++i) {
            Span span{std::max(s.clips[i].start, 0.0), std::min(s.clips[i].end, s.duration)};
            if (s.clips[i].end < s.clips[i].start) {
                plan.error = "Error: " + ClipText(i) + " ends before it starts";
                return plan;
            }
            if (span.start > s.duration - halfFrame) {
                plan.error = "Error: " + ClipText(i) + " starts after the end of the movie";
                return plan;
            }
            if (span.end - span.start < halfFrame) {
                plan.error = "Error: " + ClipText(i) + " is shorter than one frame";
                return plan;
            }
            if (snap) {
                // Only the start moves: the clip keeps its length from the
                // key frame on, cut at the movie's end.
                const double key = s.nextKeyFrame(span.start);
                const double end = std::min(key + (s.clips[i].end - s.clips[i].start), s.duration);
                if (key >= span.start && end - key >= halfFrame)
                    span = {key, end};
            }
            spans.push_back(span);
        }
        for (const Span& span : spans)
            add(span);
    } else {
        double length = 0;
        std::int32_t count = 0;
        if (s.mode == SplitMode::SegmentLength) {
            // The value is used as it is, fractions included.
            if (!(s.lengthValue > 0)) {
                plan.error = "Error: Enter a segment length greater than zero";
                return plan;
            }
            length = s.lengthValue * SecondsPerUnit(s.unit, fps);
        } else {
            count = ui::ToInt32(s.segmentCount);
            if (count < 1) {
                plan.error = "Error: Enter a number of segments above zero";
                return plan;
            }
        }
        // A start point past the movie's end is what is wrong, whatever the
        // stop point; a stop point past it cuts at the end, as a clip's end
        // does.
        const double start = s.startPoint, stop = std::min(s.stopPoint, s.duration);
        if (start > s.duration) {
            plan.error = "Error: The start point lies after the end of the movie";
            return plan;
        }
        if (start > stop) {
            plan.error = "Error: The start point lies after the stop point";
            return plan;
        }
        const double span = stop - start;
        const double frames = std::floor(span * fps + 0.5);
        if (!(frames >= 1)) {
            plan.error = "Error: There is nothing to split between the start point and the stop point";
            return plan;
        }
        const std::int32_t maxCount = ui::ToInt32(frames);
        if (s.mode == SplitMode::SegmentLength) {
            // At least a frame per segment, and no more than the span (a
            // length of 1e308 hours is the whole span, not infinity); half
            // a frame of the span left over makes no segment of its own.
            length = std::min(std::max(length, frame), std::max(span, frame));
            count = std::min(SegmentCount(span, length, fps), maxCount);
        } else {
            count = std::min(count, maxCount);
            length = span / count;
        }
        // Only snapping can leave a segment empty: without it every segment
        // is at least half a frame long by the count above.
        const KeyFrameFinder* finder = snap ? &s.nextKeyFrame : nullptr;
        double from = CutAt(0, start, stop, length, count, finder);
        for (std::int32_t i = 1; i <= count; ++i) {
            const double to = CutAt(i, start, stop, length, count, finder);
            if (!snap || to - from >= halfFrame)
                add({from, to});
            from = to;
        }
        if (plan.files == 0) {
            plan.error = "Error: There is no key frame between the start point and the stop point";
            return plan;
        }
    }

    return plan;
}

SplitPlan PlanSplit(const SplitSettings& s)
{
    SplitPlan plan;
    const SplitOutline outline = OutlineSplit(
        s, [&plan](double start, double length) { plan.segments.push_back({start, length, std::string()}); });
    if (!outline.error.empty()) {
        plan.error = outline.error;
        plan.segments.clear();
        return plan;
    }

    // A slash would put the files somewhere else than the chosen folder.
    if (s.rootName.find('/') != std::string::npos) {
        plan.error = "Error: The root name cannot contain a slash (/)";
        plan.segments.clear();
        return plan;
    }
    const std::string pattern = calcForm(static_cast<std::int32_t>(plan.segments.size()) - 1);
    const std::string base = BaseName(s.rootName, s.separator);
    for (size_t i = 0; i < plan.segments.size(); ++i)
        plan.segments[i].fileName = base + ui::Format(static_cast<double>(i + 1), pattern) + "." + s.extension;
    return plan;
}
