/*
 * A list box that owns the clips and rebuilds its rows from them. Every edit (AddSegment, Reset,
 * RemoveSelected) changes segments first and then calls UpdateClipList. That method runs the
 * rebuild through rebuild_, so ClipListUpdated follows only a pass that reached the last row.
 */
#include "split/ClipListBox.h"

#include "core/Globals.h"
#include "platform/ui/EventLoop.h"
#include "platform/ui/Text.h"
#include "split/splitClip.h"

bool ClipListBox::Event_KeyDown(const std::string& key)
{
    // Asc 8 is Backspace; returning true consumes it, so the list itself never acts on it.
    if (ui::Asc(key) == 8) {
        RemoveSelected();
        return true;
    }
    return false;
}

bool ClipListBox::Event_SortColumn(int)
{
    return true;
}

void ClipListBox::RemoveSelected()
{
    if (SelCount() == 1) {
        const int a = ListIndex();
        if (a >= 0 && size_t(a) < segments.size())
            segments.erase(segments.begin() + a);
        UpdateClipList();
        if (ListCount() > 0)
            SetListIndex(a > 0 ? a - 1 : 0);
        return;
    }
    // Bottom-up, so the rows still to visit keep their indexes.
    for (int row = ListCount() - 1; row >= 0; --row)
        if (Selected(row) && size_t(row) < segments.size())
            segments.erase(segments.begin() + row);
    UpdateClipList();
    if (ListCount() > 0)
        SetListIndex(0);
}

void ClipListBox::AddSegment(double start, double end)
{
    segments.push_back(std::make_unique<Segment>(start, end));
    UpdateClipList();
}

int ClipListBox::GetSegmentCount() const
{
    // Three clips give 2; no clips give -1.
    return int(segments.size()) - 1;
}

Segment& ClipListBox::GetSegment(int index) const
{
    return *segments.at(size_t(index));
}

void ClipListBox::Reset()
{
    segments.clear();
    UpdateClipList();
}

double ClipListBox::FrameRate() const
{
    // The list asks its own window: while the split window opens,
    // Globals::splitWin does not refer to it yet.
    const auto* window = dynamic_cast<const splitClip*>(Owner());
    return window ? window->GetFPS() : 0;
}

void ClipListBox::UpdateClipList()
{
    rebuild_.Run([this] {
        DeleteAllRows();
        for (size_t i = 0; i < segments.size(); ++i) {
            const Segment& s = *segments[i];
            const double fps = FrameRate();
            AddRow(Globals::calcLength(s.getStart(), fps));
            const int row = ListCount() - 1;
            SetCell(row, 1, Globals::calcLength(s.getEnd(), fps));
            SetCell(row, 2, Globals::calcLength(s.getDuration(), fps));
            // Each row hands control to the event loop; false, when the window closed, ends the
            // rebuild without raising the event.
            if (!ui::YieldToEventLoop(*Owner()))
                return false;
            // A change made during the yield superseded this pass; returning leaves the rows to
            // the newer pass, which raises the event.
            if (rebuild_.Superseded())
                return true;
        }
        ClipListUpdated.Raise(GetSegmentCount());
        return true;
    });
}
