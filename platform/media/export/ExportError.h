// What an export that failed says about it: the error number (stable: the
// user sees it in "Error saving movie: N"), the step that failed, libav's
// error code and its text, the file, and the cause in plain words for the
// user. Errors are values: every stage of an export returns an
// ExportStatus, the first failure ends the export, and MovieExporter keeps
// it (LastError, LastFailure).
#pragma once

#include <string>

namespace media {

namespace ExportError {

constexpr int kNone = 0;
constexpr int kNoExporter = 1;        // no component is open (OpenExporter failed or was not called)
constexpr int kNothingToExport = 2;   // the movie is empty, or the format holds none of its media
constexpr int kSourceUnreadable = 3;  // a source is missing, changed since it was opened, damaged or truncated
constexpr int kCannotCreate = 4;      // the output cannot be created in the target's folder
constexpr int kWriteFailed = 5;       // writing failed: disk full or another I/O error
constexpr int kFormatRejected = 6;    // the format's encoder or muxer refused the media or the settings
constexpr int kCancelled = 7;         // the progress handler or the process asked to stop
constexpr int kReplaceFailed = 8;     // the finished output could not be moved over the target
constexpr int kNameTaken = 9;         // a file of a name the output needs beside the target is already there (Image Sequence)

} // namespace ExportError

// The step of an export that failed.
enum class ExportStep {
    None,        // nothing failed
    Plan,        // before anything is read: no component, nothing the format can hold, the format unknown
    OpenSource,  // a source is missing, changed since it was opened, or no longer opens as it did
    Create,      // the output cannot be made in the target's folder
    OpenEncoder, // the encoder refused the media or the settings
    WriteHeader, // the muxer refused the streams, or the file did not open
    Read,        // reading or decoding a source failed, or it ended early
    Encode,      // the encoder refused a picture or sound, or gave back an error
    Write,       // writing a packet failed: the muxer refused it, or the disk
    Finish,      // the end of the file: the trailer, the edit lists, the encoders' last packets
    Rename,      // the finished output could not be moved over the target (or beside it)
    Stopped,     // the progress handler or the process asked to stop
};

// The step's name in plain words: "open source", "write header", ...; ""
// for None.
const char* ExportStepName(ExportStep step);

class [[nodiscard]] ExportStatus {
public:
    // Went through.
    ExportStatus() = default;
    // Failed at `step` with the error number; `cause` in plain words for
    // the user (a sentence, or sentences), `libavCode` the AVERROR code
    // libav gave, 0 when none.
    static ExportStatus Failed(int error, ExportStep step, std::string cause, int libavCode = 0);
    // A libav call that failed with `libavCode`: the cause is `what` went
    // wrong, then what libav said while the call ran (LibavMessages), else
    // the text of its code.
    static ExportStatus Libav(int error, ExportStep step, const std::string& what, int libavCode,
                              const std::string& said);

    bool Ok() const { return error_ == ExportError::kNone; }
    int Error() const { return error_; }
    ExportStep Step() const { return step_; }
    const std::string& Cause() const { return cause_; }
    int LibavCode() const { return libavCode_; }
    // libav's text for its code ("Invalid argument"); empty without one.
    std::string LibavText() const;
    // The file the step failed on (a source, or the target); empty when
    // the failure is not about one file.
    const std::string& File() const { return file_; }
    // Names the file when the failure does not name one yet.
    ExportStatus& About(const std::string& file);

private:
    int error_ = ExportError::kNone;
    ExportStep step_ = ExportStep::None;
    int libavCode_ = 0;
    std::string cause_;
    std::string file_;
};

// libav's text for an AVERROR code.
std::string LibavErrorText(int code);
// The name of a file without its folder, as causes name files.
std::string FileNameOf(const std::string& path);

// The failures the stages of an export share. `what` names the stream:
// "picture" or "sound"; `file` is a source's path.
//
// The output's stream cannot be set up.
ExportStatus StreamRefused(const char* what);
// A source's stream cannot be decoded: the decoder does not open (`code`
// 0), or fails with `code` saying `said`.
ExportStatus DecodeFailed(const char* what, const std::string& file, int code = 0, const std::string& said = {});
// The source holds other packets than it was indexed with.
ExportStatus SourceChanged(const std::string& file);
// The source ends before the media it was indexed with.
ExportStatus SourceEndsEarly(const std::string& file);
// The encoder refused a picture or sound, or failed with it.
ExportStatus EncodeFailed(const char* what, int code, const std::string& said = {});
// A picture or sound cannot be converted for the encoder.
ExportStatus ConversionFailed(const char* what, int code = 0);
// Memory ran out.
ExportStatus OutOfMemory(ExportStep step);

} // namespace media
