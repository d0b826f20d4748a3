// An update that hands control to the event loop part-way (a list rebuilt
// row by row, markers built one by one) and must never interleave with
// another run of itself: what it shows at the end (rows, totals, buttons)
// then always describes the same state.
//
//   void fuseClips::UpdateMovieList() {
//       listUpdate_.Run([this] {
//           for (...) { ...; if (!ui::YieldToEventLoop(*this)) return false;
//                             if (listUpdate_.Superseded()) return true; }
//           ...totals...; return true;
//       });
//   }
//
// A request made while a pass is under way (from a handler that ran during
// one of its hand-overs) returns at once; the pass under way sees
// Superseded(), stops where it is, and a new pass starts from the top once
// it has returned. Event loop thread only.
#pragma once

#include <functional>

namespace ui {

class SerialUpdate {
public:
    // Runs `pass`, and again for as long as requests came in during it. A
    // pass returns false when the work is over for good (its window closed,
    // the program quits): no further pass runs then. Returns false when the
    // request was merged into the run under way.
    bool Run(const std::function<bool()>& pass);

    // True while a pass runs.
    bool Running() const { return running_; }
    // True when a request came in since the current pass began: the pass
    // may stop, its work will be done again.
    bool Superseded() const { return again_; }

private:
    bool running_ = false;
    bool again_ = false;
};

} // namespace ui
