// Shared fixture of the GUI tests: an application object that records its
// events, scripted dialogs, and a clean slate of windows after each test.
#pragma once

#include "platform/ui/Application.h"
#include "platform/ui/Window.h"
#include "support/ScriptedDialogs.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Appends the names of its events to `log`; UnhandledException answers
// with `handleExceptions` and records the exception's text.
class RecordingApp : public ui::Application {
public:
    std::vector<std::string>* log = nullptr;
    bool handleExceptions = true;
    std::vector<std::string> exceptions;
    std::function<void()> onOpen;
    std::function<void()> onEnableMenuItems;
    // The short version it tells in place of the build's.
    std::optional<std::string> shortVersion;

    std::string ShortVersion() const override
    {
        return shortVersion ? *shortVersion : ui::Application::ShortVersion();
    }

protected:
    void Event_Open() override
    {
        Note("App.Open");
        if (onOpen)
            onOpen();
    }
    void Event_Close() override { Note("App.Close"); }
    void Event_EnableMenuItems() override
    {
        if (onEnableMenuItems)
            onEnableMenuItems();
    }
    bool Event_UnhandledException(const std::exception& e) override
    {
        exceptions.push_back(e.what());
        Note(std::string("App.UnhandledException:") + e.what());
        return handleExceptions;
    }

private:
    void Note(const std::string& s)
    {
        if (log)
            log->push_back(s);
    }
};

class UiTest : public ::testing::Test {
protected:
    UiTest() : dialogs(ScriptedDialogs::Install())
    {
        app = std::make_unique<RecordingApp>();
        app->log = &log;
    }
    ~UiTest() override
    {
        for (auto& w : ui::Window::OpenWindows()) {
            try {
                w->Close();
            } catch (...) {
            }
        }
        app.reset();
        ui::Window::ReleaseClosedWindows();
    }

    std::vector<std::string> log;
    ScriptedDialogs::Guard dialogs;
    std::unique_ptr<RecordingApp> app;
};

// A control as its window's design gives it.
struct ControlPlace {
    const char* name;
    const char* cls;
    int left, top, width, height;
    const char* parent = "";    // the control it lies in; "" for the window
    const char* text = nullptr; // what it shows; null: not looked at here
};

// Expects the window's controls to be exactly these, in creation order.
inline void ExpectControls(const ui::Window& w, const std::vector<ControlPlace>& places)
{
    ASSERT_EQ(w.Controls().size(), places.size());
    for (std::size_t i = 0; i < places.size(); ++i) {
        const ControlPlace& c = places[i];
        const ui::Control& control = *w.Controls()[i];
        EXPECT_EQ(control.Name(), c.name);
        EXPECT_EQ(control.ClassName(), c.cls) << c.name;
        EXPECT_EQ((std::vector<int>{control.Left(), control.Top(), control.Width(), control.Height()}),
                  (std::vector<int>{c.left, c.top, c.width, c.height}))
            << c.name;
        EXPECT_EQ(control.Parent() ? control.Parent()->Name() : "", c.parent) << c.name;
        if (c.text) {
            ui::ControlState state;
            control.Describe(state);
            EXPECT_EQ(state.text, c.text) << c.name;
        }
    }
}
