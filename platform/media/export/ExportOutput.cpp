/*
 * Takes an export's output from creation to commit, with calls in this order: Create, AddStream,
 * WriteHeader, Write or WriteEncoded, Close, Commit. Create makes a temporary file, or for an
 * image sequence a hidden temporary folder, in the target's folder, plus a libav muxer context for
 * it. WriteHeader attaches a writer of our own to the kept descriptor, and Close writes the
 * trailer and flushes. Commit renames the file over the target or moves the pictures beside it.
 * Until then the temporary path stays registered for removal on a signal and the destructor
 * discards it, so failure leaves the target untouched. A writer error flag turns any refusal into
 * a disk failure.
 */
#include "platform/media/export/ExportOutput.h"

#include "platform/media/codec/LibavLog.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace media {

namespace fs = std::filesystem;

namespace {

// A system call's failure in plain words: what failed, and why.
std::string Because(const std::string& what, int error) { return what + ": " + std::strerror(error) + "."; }

} // namespace

ExportOutput::ExportOutput(const ExportComponent& component, std::string target)
    : component_(component), target_(std::move(target))
{
}

ExportOutput::~ExportOutput()
{
    // The custom writer is ours, and libav does not free it with the context, so it is freed first
    // and detached.
    if (context_ && (context_->flags & AVFMT_FLAG_CUSTOM_IO)) {
        FreeFileWriter(context_->pb);
        context_->pb = nullptr;
    }
    context_.reset();
    Discard();
}

ExportStatus ExportOutput::Create(const AVOutputFormat* format)
{
    format_ = format;
    const fs::path target(target_);
    // A target given as a bare file name is made in the current folder.
    const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
    std::error_code error;
    if (!fs::is_directory(folder, error))
        return ExportStatus::Failed(ExportError::kCannotCreate, ExportStep::Create,
                                    "The folder " + folder.string() + " does not exist.");
    // Clears the signal registration so a failed Create leaves nothing to remove.
    const auto cannotCreate = [&](int failure) {
        removedOnSignal_.reset();
        return ExportStatus::Failed(ExportError::kCannotCreate, ExportStep::Create,
                                    Because("No file can be made in the folder " + folder.string(), failure));
    };
    // The temporary file and its registration for the signal handler come
    // together.
    const SignalsHeld held;
    // Registered empty here and filled as soon as the path exists, while signals are held, so no
    // signal falls between making the path and registering it.
    removedOnSignal_.emplace();
    std::string outputPath; // what the muxer writes: the file, or the pictures' pattern
    if (component_.imageSequence) {
        // mkdtemp replaces the Xs in place, hence the writable buffer. Example: target
        // "/m/clip.png" gives "/m/.clip-XXXXXX"; the leading dot hides the folder.
        std::string pattern = (folder / ("." + target.stem().string() + "-XXXXXX")).string();
        if (!mkdtemp(pattern.data()))
            return cannotCreate(errno);
        tempFolder_ = pattern;
        removedOnSignal_->Set(tempFolder_, true);
        // The image muxer fills the pattern with five-digit numbers, giving names such as
        // "00001.png"; PictureName later maps these beside the target.
        outputPath = tempFolder_ + "/%05d." + (component_.extension.empty() ? "png" : component_.extension);
    } else {
        // Made with the permissions any new file of the user's gets, and
        // kept open until the movie is complete.
        file_ = FileDescriptor(CreateTemporaryFile(folder.string(), target.filename().string(), tempFile_));
        if (!file_.Valid()) {
            // errno is saved before clear() can change it.
            const int failure = errno;
            tempFile_.clear();
            return cannotCreate(failure);
        }
        removedOnSignal_->Set(tempFile_, false);
        outputPath = tempFile_;
    }
    AVFormatContext* raw = nullptr;
    const LibavMessages said;
    // The path is given only as the muxer's name for the output; the file itself is reached
    // through the writer set up in WriteHeader.
    if (const int made = avformat_alloc_output_context2(&raw, format_, nullptr, outputPath.c_str()); made < 0)
        return ExportStatus::Libav(ExportError::kFormatRejected, ExportStep::Create,
                                   "The format's writer cannot be set up", made, said.Text());
    context_.reset(raw);
    return {};
}

AVStream* ExportOutput::AddStream()
{
    AVStream* stream = avformat_new_stream(context_.get(), nullptr);
    // The output's one picture and one sound are the ones to play: Matroska
    // and WebM players pick tracks by this flag.
    if (stream)
        stream->disposition = AV_DISPOSITION_DEFAULT;
    return stream;
}

ExportStatus ExportOutput::WriteHeader()
{
    const LibavMessages said;
    // Formats flagged NOFILE open their own files (the picture sequence), so they get no writer.
    if (!(format_->flags & AVFMT_NOFILE)) {
        context_->pb = MakeFileWriter(file_.Get(), kWriteBlock);
        if (!context_->pb)
            return ExportStatus::Libav(ExportError::kCannotCreate, ExportStep::WriteHeader,
                                       "The movie's file cannot be opened for writing", AVERROR(ENOMEM), said.Text());
        // Marks the writer as ours so the destructor frees it; libav would not.
        context_->flags |= AVFMT_FLAG_CUSTOM_IO;
        // Written a block at a time; libav would flush a writer of ours
        // after every packet.
        context_->flush_packets = 0;
    }
    DictionaryPtr options;
    if (!component_.movFlags.empty())
        SetOption(options, "movflags", component_.movFlags);
    // avformat_write_header replaces the dictionary with the options it did not use, so ownership
    // passes out and back.
    AVDictionary* raw = options.release();
    const int header = avformat_write_header(context_.get(), &raw);
    options.reset(raw);
    if (header < 0)
        return Refused(ExportStep::WriteHeader, "The format refused the movie's streams", header, said.Text());
    return {};
}

ExportStatus ExportOutput::Write(AVPacket* packet)
{
    // The index is read first because the write resets the packet.
    const int index = packet->stream_index;
    const LibavMessages said;
    const int written = av_interleaved_write_frame(context_.get(), packet);
    // Unreferenced whatever the result, so the caller's packet is empty and reusable.
    av_packet_unref(packet);
    if (written < 0) {
        // The index is range-checked before it is used to look up the stream's type.
        const bool picture = index >= 0 && index < int(context_->nb_streams) &&
                             context_->streams[index]->codecpar->codec_type == AVMEDIA_TYPE_VIDEO;
        return Refused(ExportStep::Write,
                       std::string("The format refused a packet of the ") + (picture ? "picture" : "sound"), written,
                       said.Text());
    }
    return {};
}

ExportStatus ExportOutput::WriteEncoded(AVCodecContext* encoder, AVStream* stream, int64_t shift, int64_t streamShift)
{
    // One packet object is reused across calls.
    AVPacket* packet = encoded_.get();
    for (;;) {
        const LibavMessages said;
        const int r = avcodec_receive_packet(encoder, packet);
        // EAGAIN means the encoder wants more input; EOF comes after a drain. Both end this pass
        // without error.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF)
            return {};
        if (r < 0)
            return ExportStatus::Libav(ExportError::kFormatRejected, ExportStep::Encode,
                                       std::string("The ") + encoder->codec->name + " encoder failed", r, said.Text());
        // `shift` is in the encoder's time base and added before rescaling; `streamShift` is in
        // the stream's and added after. Example: encoder time base 1/48000, stream time base
        // 1/1000, shift 1024: a pts of 0 becomes 1024, then about 21.
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts += shift;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts += shift;
        // A picture packet without a duration gets one tick of the encoder's time base, so the
        // muxer never sees a zero length.
        if (packet->duration <= 0 && encoder->codec_type == AVMEDIA_TYPE_VIDEO)
            packet->duration = 1;
        av_packet_rescale_ts(packet, encoder->time_base, stream->time_base);
        if (packet->pts != AV_NOPTS_VALUE)
            packet->pts += streamShift;
        if (packet->dts != AV_NOPTS_VALUE)
            packet->dts += streamShift;
        packet->stream_index = stream->index;
        if (ExportStatus s = Write(packet); !s.Ok())
            return s;
    }
}

// The disk's failure where the file says it failed (disk full, I/O
// error), else the muxer's refusal.
ExportStatus ExportOutput::Refused(ExportStep step, const std::string& what, int code, const std::string& said) const
{
    // avio records a failed write in pb->error; that is reported as the disk failing rather than
    // as the muxer refusing.
    if (context_ && context_->pb && context_->pb->error < 0)
        return DiskFailed(step, context_->pb->error);
    return ExportStatus::Libav(ExportError::kFormatRejected, step, what, code, said);
}

ExportStatus ExportOutput::DiskFailed(ExportStep step, int code) const
{
    return ExportStatus::Libav(ExportError::kWriteFailed, step, "Writing the movie failed", code, "");
}

ExportStatus ExportOutput::Close()
{
    const LibavMessages said;
    if (const int trailer = av_write_trailer(context_.get()); trailer < 0)
        return Refused(ExportStep::Finish, "The format refused to finish the file", trailer, said.Text());
    // The flush comes before the error is read, so a failure on the last buffered block is caught
    // too.
    if (context_->pb) {
        avio_flush(context_->pb);
        const int error = context_->pb->error;
        FreeFileWriter(context_->pb);
        context_->pb = nullptr;
        if (error < 0)
            return DiskFailed(ExportStep::Finish, error);
    }
    // The context is freed here, so the destructor has no writer left to free.
    context_.reset();
    return {};
}

ExportStatus ExportOutput::Commit()
{
    // An empty tempFile_ means the output is a picture folder.
    if (tempFile_.empty())
        return CommitPictures();
    // Some file systems report write failures only at close, so the descriptor is closed and
    // checked before the rename.
    if (!file_.Close())
        return DiskFailed(ExportStep::Finish, AVERROR(errno));
    std::error_code error;
    // On POSIX the rename replaces the target in one step: readers see either the old movie or the
    // new one.
    fs::rename(tempFile_, target_, error);
    if (error)
        return ExportStatus::Failed(ExportError::kReplaceFailed, ExportStep::Rename,
                                    Because("The finished movie cannot be moved to " + FileNameOf(target_), error.value()));
    // Cleared so the destructor's Discard neither removes the path nor leaves it registered.
    tempFile_.clear();
    removedOnSignal_.reset();
    return {};
}

// The name beside the target of the picture written as `written`
// ("00001.png"): "<target's stem>_00001.png".
std::string ExportOutput::PictureName(const std::string& written) const
{
    const fs::path target(target_);
    return (target.parent_path() / (target.stem().string() + "_" + written)).string();
}

ExportStatus ExportOutput::CheckPictureNames(int64_t count) const
{
    const std::string extension = component_.extension.empty() ? "png" : component_.extension;
    char number[32];
    for (int64_t n = 1; n <= count; ++n) {
        // Builds "00001." for n = 1, then adds the extension. lstat also counts a dangling
        // symbolic link as a taken name.
        std::snprintf(number, sizeof number, "%05lld.", static_cast<long long>(n));
        struct stat info {};
        if (const std::string name = PictureName(number + extension); ::lstat(name.c_str(), &info) == 0)
            return ExportStatus::Failed(ExportError::kNameTaken, ExportStep::Create,
                                        "A file named " + FileNameOf(name) + " is already there.");
    }
    return {};
}

namespace {

// Moves the file to a name that must be free: 0, or the errno (EEXIST
// when a file has that name). Where the file system cannot refuse to
// replace as it renames, a hard link does; where it has no hard links
// either (FAT), the name is looked at first.
int MoveToFreeName(const std::string& from, const std::string& to)
{
    // RENAME_NOREPLACE fails with EEXIST on a taken name; EINVAL or ENOSYS mean the file system or
    // kernel lacks the flag, and the next way is tried.
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // link fails with EEXIST on a taken name; once linked, dropping the old name leaves the file
    // under the new one only.
    if (::link(from.c_str(), to.c_str()) == 0) {
        ::unlink(from.c_str());
        return 0;
    }
    // EPERM or ENOTSUP means no hard links, as on FAT.
    if (errno != EPERM && errno != ENOTSUP)
        return errno;
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0)
        return EEXIST;
    return ::rename(from.c_str(), to.c_str()) == 0 ? 0 : errno;
}

} // namespace

// A picture sequence: "<name>_00001.png" ... beside the target. None
// replaces a file: where a name is taken, the pictures moved so far go
// again and the export fails.
ExportStatus ExportOutput::CommitPictures()
{
    std::error_code error;
    std::vector<fs::path> pictures;
    for (const auto& entry : fs::directory_iterator(tempFolder_, error))
        pictures.push_back(entry.path());
    // Sorted because the directory's order is unspecified, so pictures move in number order.
    std::sort(pictures.begin(), pictures.end());
    std::vector<std::string> moved;
    for (const fs::path& picture : pictures) {
        const std::string name = PictureName(picture.filename().string());
        if (const int failure = MoveToFreeName(picture.string(), name); failure != 0) {
            // Takes back the pictures already moved; those not yet moved stay in the temporary
            // folder, which Discard removes.
            for (const std::string& done : moved)
                ::unlink(done.c_str());
            if (failure == EEXIST)
                return ExportStatus::Failed(ExportError::kNameTaken, ExportStep::Rename,
                                            "A file named " + FileNameOf(name) + " is already there.");
            return ExportStatus::Failed(ExportError::kReplaceFailed, ExportStep::Rename,
                                        Because("The picture " + FileNameOf(name) + " cannot be moved beside the target",
                                                failure));
        }
        moved.push_back(name);
    }
    // Removes the now empty temporary folder.
    fs::remove_all(tempFolder_, error);
    tempFolder_.clear();
    removedOnSignal_.reset();
    return {};
}

void ExportOutput::Discard()
{
    // Safe to repeat: the paths are cleared, so a second call finds nothing to remove.
    file_.Close();
    std::error_code error;
    if (!tempFile_.empty())
        fs::remove(tempFile_, error);
    if (!tempFolder_.empty())
        fs::remove_all(tempFolder_, error);
    tempFile_.clear();
    tempFolder_.clear();
    removedOnSignal_.reset();
}

} // namespace media
