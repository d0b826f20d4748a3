// The About window: the logo, the program's name and version, and two
// links, one to the product page and one that starts a mail to support.
//
// Each link is a blue underlined label with an empty canvas of exactly its
// rectangle laid over it; the canvas takes the mouse: the label turns red
// while the pointer is over it, blue again when it leaves, and a press
// (not the release) opens the link. One window at a time: Instance()
// returns the open one or makes a new one.
#pragma once

#include "platform/ui/Window.h"

#include <memory>

class AboutCorvantel : public ui::Window {
public:
    AboutCorvantel();

    // The open About window, or a new one (open once made). The caller
    // shows it, which brings it to the front.
    static std::shared_ptr<AboutCorvantel> Instance();

private:
    void Layout();
    void CreateControls();
    void _CreateControls0();

    void Canvas1_Open();
    void StaticText1_Open();
    void Canvas2_MouseExit();
    void Canvas2_MouseEnter();
    bool Canvas2_MouseDown(int x, int y);
    void Canvas3_MouseExit();
    void Canvas3_MouseEnter();
    bool Canvas3_MouseDown(int x, int y);
    void AddMenuHandlers();
    bool _FileClose_Action();
};
