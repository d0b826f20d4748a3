// The file an export writes. It is written under a temporary name in the
// target's folder (an Image Sequence into a temporary folder there) and
// moved over the target by Commit() only when it is complete; until then,
// and whenever the export fails, the target is left as it was, and the
// destructor removes whatever was written; so does a signal that ends the
// process at once (RemovedOnSignal).
//
// Owns the output's libav context; one export, the calling thread.
#pragma once

#include "platform/media/codec/ExportComponent.h"
#include "platform/media/codec/FileIo.h"
#include "platform/media/codec/LibavPtr.h"
#include "platform/media/export/ExportError.h"
#include "platform/media/export/ExportStop.h"

#include <optional>
#include <string>

namespace media {

class ExportOutput {
public:
    ExportOutput(const ExportComponent& component, std::string target);
    ~ExportOutput();
    ExportOutput(const ExportOutput&) = delete;
    ExportOutput& operator=(const ExportOutput&) = delete;

    // Makes the temporary file and the muxer's context for it.
    ExportStatus Create(const AVOutputFormat* format);
    // A new stream of the output, owned by the context; null when libav
    // refuses.
    AVStream* AddStream();
    // Opens the file and writes the header, with the component's muxer
    // options. The muxer may change the streams' time bases here.
    ExportStatus WriteHeader();
    // Writes the packet (timestamps in its stream's time base), interleaved
    // with the other streams; the packet is left empty.
    ExportStatus Write(AVPacket* packet);
    // Takes every packet the encoder has ready and writes it to `stream`:
    // timestamps moved by `shift` in the encoder's time base, then by
    // `streamShift` in the stream's. The shape of transcode.c's
    // encode_write_frame.
    ExportStatus WriteEncoded(AVCodecContext* encoder, AVStream* stream, int64_t shift = 0, int64_t streamShift = 0);
    // Writes the trailer and everything still buffered; the file stays
    // open for the finishing touches (its descriptor) until Commit().
    ExportStatus Close();
    // The written file, open for reading and writing after Close(); -1 for
    // a format that writes its own files (a picture sequence).
    int Descriptor() const { return file_.Get(); }
    // Moves the closed output over the target.
    ExportStatus Commit();

    // Image Sequence: kNameTaken when a file of the name one of `count`
    // pictures gets beside the target is already there. The pictures
    // never replace a file; Commit() checks again as it moves them.
    ExportStatus CheckPictureNames(int64_t count) const;

private:
    ExportStatus Refused(ExportStep step, const std::string& what, int code, const std::string& said) const;
    ExportStatus DiskFailed(ExportStep step, int code) const;
    ExportStatus CommitPictures();
    std::string PictureName(const std::string& written) const;
    void Discard();

    const ExportComponent& component_;
    const std::string target_;
    const AVOutputFormat* format_ = nullptr;
    std::string tempFile_;
    FileDescriptor file_; // tempFile_, made and written once
    std::string tempFolder_;
    std::optional<RemovedOnSignal> removedOnSignal_; // tempFile_ or tempFolder_
    OutputContextPtr context_;
    PacketPtr encoded_ = MakePacket();
};

} // namespace media
