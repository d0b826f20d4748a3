// The timeline under the split window's player: a bar that stands for the
// whole movie, markers below it for the start and stop points and every cut
// (or every clip's start and end), grey shading over what will be
// exported, and the position indicator. Dragging along the bar scrubs;
// clicking a marker jumps to its time. The timeline holds no movie: the
// window tells it the duration, the points, the position and the markers.
//
// SetPosition raises PositionChanged(position, fromPlayer) every time,
// with the position kept within the movie.
//
// Event loop thread only. The marker builders yield after each marker; a
// builder started meanwhile supersedes the one that yielded.
#pragma once

#include "platform/ui/Canvas.h"
#include "split/SplitPoint.h"

#include <vector>

class ClipListBox;

class TimelineCanvas : public ui::Canvas {
public:
    std::string ClassName() const override { return "TimelineCanvas"; }

    ui::Event<void(double, bool)> PositionChanged{this, "PositionChanged"};

    void Event_Paint(ui::Graphics& g) override;
    void Event_MouseDrag(int x, int y) override;
    // A press on the bar (y 13 or less) starts scrubbing; a press below it
    // jumps to every marker whose 10-pixel zone holds x.
    bool Event_MouseDown(int x, int y) override;

    // Markers for `count` equal segments between the start and stop points.
    void SetSplitsBySegment(int count);
    // Stores the duration; the pixels of the points and the position are
    // computed when they are set, so this comes first.
    void SetDuration(double seconds);
    // Moves the indicator and raises PositionChanged.
    void SetPosition(double seconds, bool fromPlayer);
    // Markers every `length` seconds from the start point, `count` segments.
    void SetSplitsByTime(double length, int count);
    // Store a point; the markers follow at the next builder.
    void SetStart(double seconds);
    void SetEnd(double seconds);
    // A start and an end marker for every clip, in list order.
    void SetSplitsByClipList(const ClipListBox& list);

    // True while a drag along the bar raises PositionChanged: the player
    // then scrubs rather than seeking exactly.
    bool IsScrubbing() const { return scrubbing_; }

    // What is drawn, for checks.
    const std::vector<SplitPoint>& Splits() const { return splits; }
    int IndicatorLeft() const { return curPosition; }

private:
    // Starts a new marker array; false from Continue() once a later builder
    // has started.
    unsigned BeginMarkers();
    bool Continue(unsigned build);

    std::vector<SplitPoint> splits;
    double mDuration = 0;
    int curPosition = 0;
    double endTime = 0;
    double startTime = 0;
    int startPix = 0;
    int endPix = 0;
    unsigned builds_ = 0;
    bool scrubbing_ = false;
};
