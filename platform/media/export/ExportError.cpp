/*
 * Builds the failure values that every stage of an export returns. Failed fills all of a status's
 * fields; Libav builds the cause from the caller's phrase plus what libav logged, or else the text
 * of its error code. The helpers below fix the error number and step for the failures that
 * reading, encoding and writing share. Causes name files by their last path component only. About
 * attaches a file only to a failure that names none yet, so the first, most precise name is kept
 * as the status travels outward.
 */
#include "platform/media/export/ExportError.h"

extern "C" {
#include <libavutil/error.h>
}

#include <cerrno>
#include <filesystem>
#include <utility>

namespace media {

const char* ExportStepName(ExportStep step)
{
    switch (step) {
    case ExportStep::None: return "";
    case ExportStep::Plan: return "plan";
    case ExportStep::OpenSource: return "open source";
    case ExportStep::Create: return "create";
    case ExportStep::OpenEncoder: return "open encoder";
    case ExportStep::WriteHeader: return "write header";
    case ExportStep::Read: return "read";
    case ExportStep::Encode: return "encode";
    case ExportStep::Write: return "write";
    case ExportStep::Finish: return "finish";
    case ExportStep::Rename: return "rename";
    case ExportStep::Stopped: return "stopped";
    }
    // Reached only for a value outside the listed steps, which reads like None.
    return "";
}

ExportStatus ExportStatus::Failed(int error, ExportStep step, std::string cause, int libavCode)
{
    ExportStatus status;
    status.error_ = error;
    status.step_ = step;
    status.cause_ = std::move(cause);
    status.libavCode_ = libavCode;
    return status;
}

ExportStatus ExportStatus::Libav(int error, ExportStep step, const std::string& what, int libavCode,
                                 const std::string& said)
{
    std::string cause = what;
    // Libav's own logged words take precedence over its code's text, and get no period added.
    // Example: what "Decoding the picture of a.mov failed", code AVERROR(EINVAL), said empty gives
    // "Decoding the picture of a.mov failed: Invalid argument.".
    if (!said.empty())
        cause += ": " + said;
    else if (libavCode)
        cause += ": " + LibavErrorText(libavCode) + ".";
    else
        cause += ".";
    return Failed(error, step, std::move(cause), libavCode);
}

std::string ExportStatus::LibavText() const { return libavCode_ ? LibavErrorText(libavCode_) : std::string(); }

ExportStatus& ExportStatus::About(const std::string& file)
{
    // WriteSegment names the source and RunExport then names the target; this guard keeps the
    // source's name, and keeps a success without a file.
    if (!Ok() && file_.empty())
        file_ = file;
    return *this;
}

std::string LibavErrorText(int code)
{
    char text[AV_ERROR_MAX_STRING_SIZE] = {};
    // av_strerror returns a negative value when it has no text for the code, so the number itself
    // is shown instead.
    if (av_strerror(code, text, sizeof text) < 0)
        return "libav error " + std::to_string(code);
    return text;
}

std::string FileNameOf(const std::string& path) { return std::filesystem::path(path).filename().string(); }

ExportStatus StreamRefused(const char* what)
{
    return ExportStatus::Failed(ExportError::kFormatRejected, ExportStep::WriteHeader,
                                std::string("The format refused the movie's ") + what + " stream.");
}

ExportStatus DecodeFailed(const char* what, const std::string& file, int code, const std::string& said)
{
    const std::string stream = std::string("the ") + what + " of " + FileNameOf(file);
    // A code of 0 stands for the decoder not opening at all, so no libav text is added.
    if (!code)
        return ExportStatus::Failed(ExportError::kSourceUnreadable, ExportStep::Read,
                                    "No decoder opens for " + stream + ".");
    return ExportStatus::Libav(ExportError::kSourceUnreadable, ExportStep::Read, "Decoding " + stream + " failed", code,
                               said);
}

ExportStatus SourceChanged(const std::string& file)
{
    return ExportStatus::Failed(ExportError::kSourceUnreadable, ExportStep::Read,
                                "The movie file " + FileNameOf(file) + " changed since it was opened.");
}

ExportStatus SourceEndsEarly(const std::string& file)
{
    return ExportStatus::Failed(ExportError::kSourceUnreadable, ExportStep::Read,
                                "The movie file " + FileNameOf(file) + " ends before the media it was opened with.");
}

ExportStatus EncodeFailed(const char* what, int code, const std::string& said)
{
    return ExportStatus::Libav(ExportError::kFormatRejected, ExportStep::Encode,
                               std::string("The encoder refused the ") + what, code, said);
}

ExportStatus ConversionFailed(const char* what, int code)
{
    return ExportStatus::Libav(ExportError::kFormatRejected, ExportStep::Encode,
                               std::string("The ") + what + " cannot be converted for the encoder", code, "");
}

ExportStatus OutOfMemory(ExportStep step)
{
    // ENOMEM is kept as the libav code so LibavText reads as libav's own out-of-memory message;
    // the step is the caller's.
    return ExportStatus::Failed(ExportError::kFormatRejected, step, "Out of memory.", AVERROR(ENOMEM));
}

} // namespace media
