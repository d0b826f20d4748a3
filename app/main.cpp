// The program's entry point: the exporters get their settings dialog, the
// window layers fill their slots in WindowFactories, then the start routine
// runs the application.
#include "auxiliary/AuxiliaryWindows.h"
#include "core/Main.h"
#include "fuse/FuseWindows.h"
#include "platform/media/codec/LibavLog.h"
#include "platform/media/codec/MemoryReuse.h"
#include "platform/media/export/MovieExporter.h"
#include "platform/media/player/EditExportSettings.h"
#include "split/SplitWindows.h"

int main(int argc, char** argv)
{
    media::KeepFreedMemoryForReuse();
    media::LogErrorsOnly();
    media::MovieExporter::SetDefaultSettingsEditor(media::EditExportSettings);
    RegisterAuxiliaryWindows();
    RegisterFuseWindows();
    RegisterSplitWindows();
    return Main(argc, argv);
}
