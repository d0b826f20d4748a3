// The start routine of the program.
#pragma once

class App;

// Brings the application up and runs the event loop until it quits: the
// toolkit, the file types, the application object with its menu bar and
// menu handlers, the loop (whose first event is App's Open); afterwards the
// module state is released. Returns the exit code. The window layers fill
// their WindowFactories slots before it is called.
int Main(int argc, char** argv);

// Gives the application object the single MenuBar1 as its menu bar and
// registers its eight menu handlers by item name.
void PrepareApp(App& app);

// Releases the module state in its order: the menu bar, the file types, the
// split window reference, the export-format table, the progress sheet
// reference, the fuse window reference and the preference table. Nothing is
// written any more.
void ReleaseModuleState();
