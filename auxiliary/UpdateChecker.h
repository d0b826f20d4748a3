// One check for a newer version of the program.
//
// A check fetches the version file (see VersionReply), and when it names a
// version above the running one offers the download in a modal dialog:
// "Download Now" opens the file's download URL, "View Website" the product
// page, "No, Thanks" nothing. When nothing newer is named, a dialog says so
// only if ShowNegativeResult is set (the check asked for from the Help
// menu); the check at launch stays silent. A request that fails shows
// nothing at all.
//
// Ownership: the caller keeps no reference. Get makes the checker hold
// itself until its request has ended (its page handled or the request
// failed), then it lets itself go. Several checkers may be under way at
// once; each shows its own dialog. Everything runs on the event loop.
#pragma once

#include "platform/ui/HTTPSocket.h"

#include <memory>
#include <string>

class UpdateChecker : public ui::HTTPSocket, public std::enable_shared_from_this<UpdateChecker> {
public:
    // Checkers hold themselves while their request runs, so they are only
    // made through New (or std::make_shared for a subclass).
    static std::shared_ptr<UpdateChecker> New();

    UpdateChecker() = default;

    // Starts the request for the version file at url; returns at once.
    void Get(const std::string& url);

    // When true, the checker also reports that no newer version is
    // available. False on creation.
    bool ShowNegativeResult = false;

    // Starts a check of the version file at url, as the application does
    // at launch (silent) and from the Help menu (reporting "no update").
    static void Start(bool showNegativeResult, const std::string& url);

protected:
    // The running program's short version; the application's own unless a
    // subclass says otherwise.
    virtual std::string RunningVersion() const;

    void Event_PageReceived(const std::string& url, int status, const ui::InternetHeaders& headers,
                            const std::string& content) override;
    void Event_Error(const std::string& url) override;

private:
    std::shared_ptr<UpdateChecker> self_;
};
