// The program's entry point: the window layers fill their slots in
// WindowFactories, then the start routine runs the application.
#include "auxiliary/AuxiliaryWindows.h"
#include "core/Main.h"
#include "fuse/FuseWindows.h"

extern "C" {
#include <libavutil/log.h>
}

int main(int argc, char** argv)
{
    // libav reports recoverable oddities of every file it reads; the program
    // reports failures itself, so only libav's errors reach the terminal.
    av_log_set_level(AV_LOG_ERROR);
    RegisterAuxiliaryWindows();
    RegisterFuseWindows();
    return Main(argc, argv);
}
