// The program's one menu bar: File, Edit and Help.
//
// The application and the fuse window share the single instance, so both
// show the same menu and item objects. Commands reach their handlers by the
// item's name (see App and the windows).
#pragma once

#include "platform/ui/MenuItem.h"

#include <memory>

class MenuBar1 : public ui::MenuBar {
public:
    // Builds the three menus (Untitled1, Untitled2, Untitled3, in that order).
    MenuBar1();

    // The single instance, built on first use and kept until Release.
    static std::shared_ptr<MenuBar1> Instance();
    // Drops the single instance at the end of the run.
    static void Release();

private:
    void Untitled1(); // File
    void Untitled2(); // Edit
    void Untitled3(); // Help
};

// The items of the application's menu bar that code enables by name; each is
// looked up through the whole menu tree.
ui::MenuItem& HelpCheckforupdate();
ui::MenuItem& AppleAbout();
ui::MenuItem& HelpReportabug();
ui::MenuItem& HelpVisitwebsite();
ui::MenuItem& EditSelectAll();
