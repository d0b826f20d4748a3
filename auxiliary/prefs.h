// The preferences window: which window opens at launch, and the switches for
// revealing results in the file manager, time codes with hundredths of a
// second, and the update check at launch.
//
// Each control reads its preference when the window opens and writes it
// back into the preference table when the window closes, whichever way it
// closes (Save, the close box, File > Close, quitting); there is no cancel.
// One window at a time: Instance() returns the open one or makes a new one,
// which reads the preferences afresh.
#pragma once

#include "platform/ui/Window.h"

#include <memory>

class prefs : public ui::Window {
public:
    prefs();

    // The open preferences window, or a new one (open once made). The
    // caller shows it, which brings it to the front.
    static std::shared_ptr<prefs> Instance();

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();

    void PushButton1_Action();
    void PopupMenu1_Open();
    void PopupMenu1_Close();
    void CheckBox1_Open();
    void CheckBox1_Close();
    void CheckBox2_Close();
    void CheckBox2_Open();
    void CheckBox3_Close();
    void CheckBox3_Open();
    void AddMenuHandlers();
    bool _FileClose_Action();
};
