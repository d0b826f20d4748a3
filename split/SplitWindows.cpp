/*
 * Installs the split window's two factory slots: one makes a window, the other shows it.
 */
#include "split/SplitWindows.h"

#include "core/WindowFactories.h"
#include "split/splitClip.h"

void RegisterSplitWindows()
{
    WindowFactories::newSplit = [] { return ui::NewWindow<splitClip>(); };
    WindowFactories::showSplit = [](const std::shared_ptr<splitClip>& w) { w->Show(); };
}
