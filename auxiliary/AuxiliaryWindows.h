// Fills the application's slots for the windows and the update check of the
// auxiliary layer. Called once by the program before its start routine.
#pragma once

void RegisterAuxiliaryWindows();
