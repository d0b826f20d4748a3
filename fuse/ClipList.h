// The fuse window's clips, in the order they will be joined.
//
// Indexes are zero-based. The same file may be listed more than once and
// the list has no limit. GetClip, RemoveClip and MoveClip expect valid
// indexes; the window guarantees them. The list changes only through the
// operations below (`movieClips` is for reading), so the totals it keeps
// stay those of its clips.
#pragma once

#include "fuse/ClipMovies.h"
#include "fuse/MovieClip.h"

#include <cstdint>
#include <memory>
#include <vector>

class ClipList {
public:
    // Movies are opened through the given source.
    explicit ClipList(std::shared_ptr<ClipMovies> movies);

    std::vector<std::shared_ptr<MovieClip>> movieClips;

    // The record itself, shared with the list.
    std::shared_ptr<MovieClip> GetClip(int index) const;
    // The sums yield to the event loop after every clip and read the last
    // index again on every pass, so a list that shrinks meanwhile ends the
    // sum early; so does the program's quitting. A caller that yields on
    // behalf of a window checks the window afterwards.
    // Sum of the clips' lengths, seconds; 0 when empty.
    double GetTotalLength();
    // Sum of the clips' sizes, bytes; 64-bit so that several large clips
    // add up to their real size. 0 when empty.
    int64_t GetTotalSize();
    // The same two sums, kept as clips come and go: read at once, with no
    // pass over the list. The length is added in list order as the pass
    // adds it, so both give the very same number.
    struct Totals {
        double length = 0;
        int64_t size = 0;
    };
    const Totals& KeptTotals() const { return totals_; }
    // Opens the file as a movie and appends its clip. False, and the list
    // unchanged, when the file does not open as a movie or no thumbnail can
    // be made. A file that refers to nothing raises ui::NilObjectException
    // (the callers report it apart from a file that is not a movie).
    bool AddClip(const ui::FolderItem& file);
    // Removes the clip; later clips move up by one.
    void RemoveClip(int index);
    // Takes the clip out at `from` and puts it in at `to`, an index into the
    // list after the removal, used as given:
    //   W X Y Z  MoveClip(0, 2) -> X Y W Z    MoveClip(3, 0) -> Z W X Y
    //            MoveClip(1, 3) -> W Y Z X    MoveClip(2, 2) -> unchanged
    void MoveClip(int from, int to);
    // The index of the last clip: the number of clips minus one, -1 when
    // empty. Callers loop from 0 to it inclusive.
    int GetClipCount() const;
    void ClearAll();

private:
    // Sums the clips again, in list order, after a change other than an
    // append.
    void Recount();

    std::shared_ptr<ClipMovies> movies_;
    Totals totals_;
};
