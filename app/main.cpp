// The program's entry point: the window layers fill their slots in
// WindowFactories, then the start routine runs the application.
#include "auxiliary/AuxiliaryWindows.h"
#include "core/Main.h"
#include "fuse/FuseWindows.h"
#include "platform/media/LibavLog.h"
#include "split/SplitWindows.h"

int main(int argc, char** argv)
{
    media::LogErrorsOnly();
    RegisterAuxiliaryWindows();
    RegisterFuseWindows();
    RegisterSplitWindows();
    return Main(argc, argv);
}
