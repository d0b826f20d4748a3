// The program's entry point: the window layers fill their slots in
// WindowFactories, then the start routine runs the application.
#include "auxiliary/AuxiliaryWindows.h"
#include "core/Main.h"

int main(int argc, char** argv)
{
    RegisterAuxiliaryWindows();
    return Main(argc, argv);
}
