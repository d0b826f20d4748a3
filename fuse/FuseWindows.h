// Fills the application's slots for the fuse window. Called once by the
// program before its start routine.
#pragma once

void RegisterFuseWindows();
