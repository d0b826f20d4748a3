// Movie files read and written through libav in large blocks, each opened
// once. libav's own file protocol reads and writes in blocks of 32 KB; a
// split of a one-hour movie into 1,800 pieces then spent more time in the
// system than in its own work, reading the source in some 80,000 calls and
// opening every piece three times (made, written, its edit list set).
//
// A reader owns its file descriptor and block; a writer writes to a
// descriptor its caller keeps. Both are libav I/O contexts of this layer's
// making, and a format context that uses one says so (AVFMT_FLAG_CUSTOM_IO):
// an input context's deleter (LibavPtr.h) frees its reader, the owner of an
// output context frees its writer (FreeFileWriter). One thread at a time.
#pragma once

extern "C" {
#include <libavformat/avio.h>
}

#include <string>

namespace media {

// A file descriptor, closed when this goes.
class FileDescriptor {
public:
    FileDescriptor() = default;
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { Close(); }
    FileDescriptor(FileDescriptor&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }
    FileDescriptor& operator=(FileDescriptor&& other) noexcept;
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    int Get() const { return fd_; }
    bool Valid() const { return fd_ >= 0; }
    // False when the system reports a failure on closing (a write that
    // could not be completed).
    bool Close();

private:
    int fd_ = -1;
};

// The file opened for reading, or for reading and writing.
FileDescriptor OpenForReading(const std::string& path);
FileDescriptor OpenForUpdating(const std::string& path);

// Blocks of a reader that goes through a file from one place on (the index,
// the export's sources), and of a writer.
constexpr int kLongReadBlock = 1 << 18;
constexpr int kWriteBlock = 1 << 18;

// Reads the file in blocks of `block` bytes; null when it does not open.
// Free it with CloseFileReader.
AVIOContext* OpenFileReader(const std::string& path, int block);
void CloseFileReader(AVIOContext* reader);

// Writes to `fd` (which stays open) in blocks of `block` bytes; null when
// no memory. Free it with FreeFileWriter once everything is flushed
// (avio_flush) or given up.
AVIOContext* MakeFileWriter(int fd, int block);
void FreeFileWriter(AVIOContext* writer);

// Creates a new file of a free name "<folder>/.<name>-XXXXXX" (six random
// letters and digits), for reading and writing, with the permissions any
// new file of the user's gets. Its descriptor, or -1; `path` gets its name.
int CreateTemporaryFile(const std::string& folder, const std::string& name, std::string& path);

} // namespace media
