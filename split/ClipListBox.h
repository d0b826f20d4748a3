// The split window's list of clips to cut: Segment records in the order
// they were added, shown one row each with the start, the end and the
// length as time codes at the frame rate of the split window the list lies
// on. Every change of the clips rebuilds all rows and then raises
// ClipListUpdated with the index of the last clip (-1 when empty).
//
// Event loop thread only. The rebuild yields after each row; a change made
// meanwhile makes it start over once that row is done, so the update event
// comes once, after rows that show every clip. A rebuild stops when the
// window closes.
#pragma once

#include "platform/ui/Listbox.h"
#include "platform/ui/SerialUpdate.h"
#include "split/Segment.h"

#include <memory>
#include <vector>

class ClipListBox : public ui::Listbox {
public:
    std::string ClassName() const override { return "ClipListBox"; }

    // Backspace removes the selected clips; every other key goes on to the
    // list (the forward Delete key removes nothing).
    bool Event_KeyDown(const std::string& key) override;
    // A click on a heading never sorts the clips.
    bool Event_SortColumn(int column) override;

    // Removes the clips of the selected rows and selects a row again: the
    // one before a single removed row (row 0 when it was the first), else
    // row 0; none when the list is empty.
    void RemoveSelected();
    // Appends a clip as given, unchecked and unsorted.
    void AddSegment(double start, double end);
    // The index of the last clip: the number of clips minus one.
    int GetSegmentCount() const;
    // The stored clip at index 0 .. GetSegmentCount().
    Segment& GetSegment(int index) const;
    // Removes every clip.
    void Reset();

    ui::Event<void(int)> ClipListUpdated{this, "ClipListUpdated"};

private:
    void UpdateClipList();
    // The frame rate of the time codes: that of the split window the list
    // lies on (0 on any other window).
    double FrameRate() const;

    std::vector<std::unique_ptr<Segment>> segments;
    ui::SerialUpdate rebuild_;
};
