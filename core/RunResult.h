// How an export run ended, or one file of it: written, stopped because its
// window closed or the program quit, or failed, with what failed. The
// windows and the command line make the user's text from it; nothing below
// them words a result.
#pragma once

#include "platform/media/export/ExportError.h"

#include <string>

class RunResult {
public:
    enum class Outcome {
        Done,           // written (a piece's media: appended)
        Stopped,        // the window closed or the program quit: nobody to tell
        CannotCreate,   // the movie file cannot be made at File()
        CannotOpenClip, // the movie at File() no longer opens (moved, renamed, damaged)
        ExportFailed,   // the exporter failed: Failure() says where and why
        Unknown,        // something nothing else names failed (an exception)
    };

    static RunResult Done() { return RunResult(Outcome::Done); }
    static RunResult Stopped() { return RunResult(Outcome::Stopped); }
    static RunResult CannotCreate(std::string file);
    static RunResult CannotOpenClip(std::string file);
    static RunResult ExportFailed(media::ExportStatus failure);
    static RunResult Unknown() { return RunResult(Outcome::Unknown); }

    Outcome What() const { return outcome_; }
    bool IsDone() const { return outcome_ == Outcome::Done; }
    bool IsStopped() const { return outcome_ == Outcome::Stopped; }
    // The file a creation or opening failed on; empty otherwise.
    const std::string& File() const { return file_; }
    // The export's failure; Ok unless What() is ExportFailed.
    const media::ExportStatus& Failure() const { return failure_; }

private:
    explicit RunResult(Outcome outcome) : outcome_(outcome) {}

    Outcome outcome_;
    std::string file_;
    media::ExportStatus failure_;
};

// The message box of a failed export, the same in every window: "Error
// saving movie: " and the error number, with the cause beneath it.
void ShowExportFailure(const media::ExportStatus& failure);
