// Fills the application's slots for the split window. Called once by the
// program before its start routine.
#pragma once

void RegisterSplitWindows();
