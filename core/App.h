// The application object: what happens at launch, at quit and when an
// exception escapes, and the application-wide menu commands.
#pragma once

#include "platform/ui/Application.h"

#include <exception>
#include <string>

class App : public ui::Application {
public:
    App() = default;

    // The application object, or null when none exists.
    static App* Instance();

    // The launch sequence: the export-format table, the preferences, the
    // silent update check and the window named by launchWindow.
    void Event_Open() override;
    // Writes the preferences file; the windows have closed (and stored
    // their settings) before it runs.
    void Event_Close() override;
    void Event_EnableMenuItems() override;
    // Shows the general error message; false, so the application ends.
    bool Event_UnhandledException(const std::exception& error) override;

    // Menu handlers, registered by the item's name. True: handled.
    bool _AppleAbout_Action();
    bool _FileSplitClip_Action();
    bool _FileFuseClips_Action();
    bool _AppleCorvantelPreferences_Action();
    bool _HelpCheckforupdate_Action();
    bool _HelpReportabug_Action();
    bool _HelpVisitwebsite_Action();
    bool _HelpCorvantelDocumentation_Action();

    // The text of the message shown for an exception nothing handled.
    static const std::string& GeneralErrorText();

private:
    // Set while the launch has not yet loaded the preference table.
    bool loadingPrefs_ = false;
};
