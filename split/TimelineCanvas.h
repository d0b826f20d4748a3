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
// Markers closer than a pixel are drawn once: a builder keeps the first
// cut at each pixel, so it makes at most one marker per pixel of the bar
// however many segments it is given.
//
// Event loop thread only. The marker builders yield after each marker; a
// builder called meanwhile makes the one under way start over with the new
// markers once it gets control back, and a builder stops when its window
// closes.
#pragma once

#include "platform/ui/Canvas.h"
#include "platform/ui/SerialUpdate.h"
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
    // A start and an end marker for every clip, in list order (a clip
    // whose markers fall on the pixels of the one before it adds none).
    void SetSplitsByClipList(const ClipListBox& list);
    // Markers for the start and stop points and a cut marker at each of
    // the given ascending times (the starts of the segments after the
    // first).
    void SetSplitsAt(const std::vector<double>& cuts);

    // True while a drag along the bar raises PositionChanged: the player
    // then scrubs rather than seeking exactly.
    bool IsScrubbing() const { return scrubbing_; }

    // What is drawn, for checks.
    const std::vector<SplitPoint>& Splits() const { return splits; }
    int IndicatorLeft() const { return curPosition; }

private:
    // Markers for the start and stop points and the cuts shown.
    void BuildCuts(const std::vector<double>& shown);
    // Replaces the markers with `wanted`, one by one with a yield after
    // each.
    void BuildMarkers(std::vector<SplitPoint> wanted);

    std::vector<SplitPoint> splits;
    std::vector<SplitPoint> wanted_;
    ui::SerialUpdate build_;
    double mDuration = 0;
    int curPosition = 0;
    double endTime = 0;
    double startTime = 0;
    int startPix = 0;
    int endPix = 0;
    bool scrubbing_ = false;
};
