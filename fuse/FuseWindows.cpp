#include "fuse/FuseWindows.h"

#include "core/WindowFactories.h"
#include "fuse/fuseClips.h"

void RegisterFuseWindows()
{
    WindowFactories::newFuse = [] { return ui::NewWindow<fuseClips>(); };
    WindowFactories::showFuse = [](const std::shared_ptr<fuseClips>& w) { w->Show(); };
}
