/*
 * Draws the split window's timeline bar with its markers, shaded spans and position indicator, and
 * turns presses and drags into position changes. The SetSplits methods turn times into markers
 * through BuildCuts, or directly through BuildMarkers, which fills splits in a task that yields to
 * the event loop after each marker. SetStart and SetEnd compute their pixels from the duration at
 * the time of the call, so SetDuration has to come first. SetPosition clamps the time, moves the
 * indicator and raises PositionChanged.
 */
#include "split/TimelineCanvas.h"

#include "core/Pictures.h"
#include "platform/ui/Color.h"
#include "platform/ui/EventLoop.h"
#include "platform/ui/Graphics.h"
#include "split/ClipListBox.h"
#include "split/TimelineScale.h"

namespace {

// The bar, in the canvas's coordinates.
constexpr int kBarTop = 4;
constexpr int kBarHeight = 9;
// Marker pictures hang below the bar; presses at or above kPressBand scrub.
constexpr int kMarkerTop = 13;
constexpr int kPressBand = 13;
// A press up to this many pixels right of a marker's left edge still hits that marker.
constexpr int kHitWidth = 9;

int WidthOf(const std::shared_ptr<ui::Picture>& p) { return p ? p->Width() : 0; }

} // namespace

void TimelineCanvas::Event_Paint(ui::Graphics& g)
{
    using timeline::kBarLeft;
    using timeline::kBarWidth;
    g.SetForeColor(ui::RGB(236, 236, 236));
    g.FillRect(kBarLeft, kBarTop, kBarWidth, kBarHeight);
    // With no duration, only the empty bar and the indicator are drawn.
    if (mDuration > 0) {
        g.SetForeColor(ui::RGB(201, 201, 201));
        // Shaded markers pair up in list order: the first opens a span at its picture's right
        // edge, and the next closes it at its own left edge. For example, a start marker at x 20
        // with a 7-pixel picture and an end marker at x 80 shade 27 to 80.
        bool open = false;
        int x0 = 0;
        for (const SplitPoint& s : splits) {
            if (s.displayIcon)
                g.DrawPicture(*s.displayIcon, s.pixelStart, kMarkerTop);
            if (!s.shade)
                continue;
            if (!open) {
                x0 = s.pixelStart + WidthOf(s.displayIcon);
                open = true;
            } else {
                // A clip marked end before start leaves nothing to shade.
                if (s.pixelStart > x0)
                    g.FillRect(x0, kBarTop, s.pixelStart - x0, kBarHeight);
                open = false;
            }
        }
    }
    g.SetForeColor(ui::RGB(131, 131, 131));
    g.DrawRect(kBarLeft, kBarTop, kBarWidth, kBarHeight);
    if (auto indicator = pos_ind())
        g.DrawPicture(*indicator, curPosition, 0);
}

bool TimelineCanvas::Event_MouseDown(int x, int y)
{
    // Presses on the bar return true without moving anything; lower presses jump to the markers
    // under x and return false.
    if (y <= kPressBand)
        return true;
    // A copy: each jump raises PositionChanged, whose handlers may rebuild
    // the markers.
    const std::vector<SplitPoint> markers = splits;
    // Overlapping markers are each jumped to in turn, so the last one hit sets the final position.
    for (const SplitPoint& s : markers)
        if (s.pixelStart <= x && x <= s.pixelStart + kHitWidth)
            SetPosition(s.secondStart, false);
    return false;
}

void TimelineCanvas::Event_MouseDrag(int x, int)
{
    // scrubbing_ is true only while this SetPosition runs, and it is reset even if a handler
    // throws.
    struct Scrubbing {
        explicit Scrubbing(bool& flag) : flag_(flag) { flag_ = true; }
        ~Scrubbing() { flag_ = false; }
        bool& flag_;
    } scrubbing(scrubbing_);
    SetPosition(timeline::TimeAtPixel(x, mDuration), false);
}

void TimelineCanvas::SetDuration(double seconds)
{
    mDuration = seconds;
}

void TimelineCanvas::SetStart(double seconds)
{
    startTime = seconds;
    // The pixel uses mDuration as it is now; a later SetDuration does not move it.
    startPix = timeline::StartMarkerPixel(seconds, mDuration, WidthOf(start_point()));
}

void TimelineCanvas::SetEnd(double seconds)
{
    endTime = seconds;
    endPix = timeline::EndMarkerPixel(seconds, mDuration, WidthOf(end_point()));
}

void TimelineCanvas::SetPosition(double seconds, bool fromPlayer)
{
    // Steps before the start or past the end stop at the movie's edges.
    const double position = timeline::ClampToMovie(seconds, mDuration);
    curPosition = timeline::IndicatorPixel(position, mDuration);
    PositionChanged.Raise(position, fromPlayer);
    Refresh(true);
}

void TimelineCanvas::BuildMarkers(std::vector<SplitPoint> wanted)
{
    wanted_ = std::move(wanted);
    // Each marker is followed by a yield, so a long list keeps the window responsive. A build that
    // a newer BuildMarkers supersedes stops without refreshing, and a failed yield ends the build
    // early.
    build_.Run([this] {
        // Afresh, so a smaller count gives back what a larger one took.
        std::vector<SplitPoint>().swap(splits);
        for (size_t i = 0; i < wanted_.size(); ++i) {
            splits.push_back(wanted_[i]);
            if (!ui::YieldToEventLoop(*Owner()))
                return false;
            if (build_.Superseded())
                return true;
        }
        Refresh(true);
        return true;
    });
}

void TimelineCanvas::BuildCuts(const std::vector<double>& shown)
{
    std::vector<SplitPoint> wanted;
    wanted.reserve(shown.size() + 2);
    // The start and end markers come first and both shade, so Event_Paint shades the span between
    // them; cut markers never shade.
    wanted.emplace_back(startTime, startPix, start_point(), true);
    wanted.emplace_back(endTime, endPix, end_point(), true);
    for (double t : shown)
        wanted.emplace_back(t, timeline::CutMarkerPixel(t, mDuration), split_indicate(), false);
    BuildMarkers(std::move(wanted));
}

void TimelineCanvas::SetSplitsBySegment(int count)
{
    // The cuts fall at start plus each multiple of step. For example, start 0, end 30 and count 3
    // give a step of 10 and cuts at 10 and 20. A count of one or less gives no cuts.
    const double step = count > 1 ? (endTime - startTime) / count : 0;
    BuildCuts(count > 1 ? timeline::EvenCutsShown(startTime + step, step, count - 1, mDuration) : std::vector<double>());
}

void TimelineCanvas::SetSplitsByTime(double length, int count)
{
    // count - 1 cuts, one every length seconds after the start; the last segment holds the rest of
    // the span.
    BuildCuts(count > 1 ? timeline::EvenCutsShown(startTime + length, length, count - 1, mDuration)
                        : std::vector<double>());
}

void TimelineCanvas::SetSplitsAt(const std::vector<double>& cuts)
{
    // Every cut goes through ShownCuts, which decides the times that are drawn.
    timeline::ShownCuts shown(mDuration);
    for (double t : cuts)
        shown.Add(t);
    BuildCuts(shown.Times());
}

void TimelineCanvas::SetSplitsByClipList(const ClipListBox& list)
{
    const int startWidth = WidthOf(start_point());
    std::vector<SplitPoint> wanted;
    for (int i = 0; i <= list.GetSegmentCount(); ++i) {
        const Segment& clip = list.GetSegment(i);
        const double s = clip.getStart();
        const double e = clip.getEnd();
        const int sp = timeline::ClipStartPixel(s, mDuration, startWidth);
        const int ep = timeline::ClipEndPixel(e, mDuration);
        // The same two markers again would draw nothing new.
        if (wanted.size() >= 2 && wanted[wanted.size() - 2].pixelStart == sp && wanted.back().pixelStart == ep)
            continue;
        // Each clip adds a shaded start and end pair, so Event_Paint shades every clip from its
        // start marker to its end marker.
        wanted.emplace_back(s, sp, start_point(), true);
        wanted.emplace_back(e, ep, end_point(), true);
    }
    BuildMarkers(std::move(wanted));
}
