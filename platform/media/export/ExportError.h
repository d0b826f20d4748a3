// Error numbers of an export (MovieExporter::LastError). Stable: the user
// sees them in "Error saving movie: N".
#pragma once

namespace media {

namespace ExportError {

constexpr int kNone = 0;
constexpr int kNoExporter = 1;        // no component is open (OpenExporter failed or was not called)
constexpr int kNothingToExport = 2;   // the movie is empty, or the format holds none of its media
constexpr int kSourceUnreadable = 3;  // a source is missing, changed since it was opened, damaged or truncated
constexpr int kCannotCreate = 4;      // the output cannot be created in the target's folder
constexpr int kWriteFailed = 5;       // writing failed: disk full or another I/O error
constexpr int kFormatRejected = 6;    // the format's encoder or muxer refused the media or the settings
constexpr int kCancelled = 7;         // the progress handler asked to stop
constexpr int kReplaceFailed = 8;     // the finished output could not be moved over the target
constexpr int kNameTaken = 9;         // a file of a name the output needs beside the target is already there (Image Sequence)

} // namespace ExportError

// What every step of an export returns: the ExportError number, kNone when
// the step went through. The one way the export's stages report failure;
// the first failure ends the export and reaches MovieExporter::LastError.
class [[nodiscard]] ExportStatus {
public:
    constexpr ExportStatus() = default;
    constexpr ExportStatus(int error) : error_(error) {} // NOLINT: an error number reads as a status
    constexpr bool Ok() const { return error_ == ExportError::kNone; }
    constexpr int Error() const { return error_; }

private:
    int error_ = ExportError::kNone;
};

} // namespace media
