/*
 * Turns plain POSIX descriptors into libav I/O contexts. Three callbacks, ReadBlock, WriteBlock
 * and Seek, recover the descriptor from the context's opaque pointer. MakeContext allocates the
 * block buffer and the context, and FreeContext releases both. A reader owns its descriptor and
 * closes it in CloseFileReader, while a writer leaves its descriptor to the caller. FileDescriptor
 * is a move-only owner that closes on destruction, and CreateTemporaryFile finds a free hidden
 * name by exclusive creation.
 */
#include "platform/media/codec/FileIo.h"

extern "C" {
#include <libavutil/error.h>
#include <libavutil/mem.h>
}

#include <cerrno>
#include <cstdint>
#include <fcntl.h>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace media {

namespace {

// The descriptor rides in the context's opaque pointer.
int Descriptor(void* opaque) { return int(reinterpret_cast<intptr_t>(opaque)); }
// The inverse of Descriptor; the int goes through intptr_t so it survives the round trip through
// void*.
void* Opaque(int fd) { return reinterpret_cast<void*>(intptr_t(fd)); }

// Returns the byte count, or AVERROR_EOF at end of file rather than 0, and retries a read that a
// signal interrupted.
int ReadBlock(void* opaque, uint8_t* buffer, int size)
{
    for (;;) {
        const ssize_t got = ::read(Descriptor(opaque), buffer, size_t(size));
        if (got > 0)
            return int(got);
        if (got == 0)
            return AVERROR_EOF;
        if (errno != EINTR)
            return AVERROR(errno);
    }
}

int WriteBlock(void* opaque, uint8_t* buffer, int size)
{
    // Loops over short writes until all size bytes are out; a write of zero bytes is reported as
    // EIO so the loop cannot spin.
    int left = size;
    while (left > 0) {
        const ssize_t put = ::write(Descriptor(opaque), buffer + (size - left), size_t(left));
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return AVERROR(put < 0 ? errno : EIO);
        left -= int(put);
    }
    return size;
}

int64_t Seek(void* opaque, int64_t offset, int whence)
{
    const int fd = Descriptor(opaque);
    // AVSEEK_SIZE asks for the file's length, which comes from fstat without moving the offset.
    if (whence & AVSEEK_SIZE) {
        struct stat info {};
        return ::fstat(fd, &info) == 0 ? int64_t(info.st_size) : AVERROR(errno);
    }
    // AVSEEK_FORCE is a libav hint and is stripped so that lseek sees a plain SEEK_SET, SEEK_CUR
    // or SEEK_END.
    const off_t at = ::lseek(fd, off_t(offset), whence & ~AVSEEK_FORCE);
    return at < 0 ? AVERROR(errno) : int64_t(at);
}

AVIOContext* MakeContext(int fd, int block, bool write)
{
    // The buffer comes from av_malloc because libav may free or replace it; when the context
    // cannot be made, the buffer is freed here.
    auto* buffer = static_cast<unsigned char*>(av_malloc(size_t(block)));
    if (!buffer)
        return nullptr;
    AVIOContext* io = avio_alloc_context(buffer, block, write ? 1 : 0, Opaque(fd), write ? nullptr : ReadBlock,
                                         write ? WriteBlock : nullptr, Seek);
    if (!io)
        av_free(buffer);
    return io;
}

void FreeContext(AVIOContext* io)
{
    // Frees io->buffer rather than the pointer first handed over, since libav may have swapped the
    // buffer.
    av_freep(&io->buffer);
    avio_context_free(&io);
}

} // namespace

FileDescriptor& FileDescriptor::operator=(FileDescriptor&& other) noexcept
{
    // The current descriptor is closed before the new one is taken over; the self-check keeps a
    // self-assignment from closing its own descriptor.
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

bool FileDescriptor::Close()
{
    if (fd_ < 0)
        return true;
    const bool ok = ::close(fd_) == 0;
    // Reset even when close fails, so the descriptor is never closed twice.
    fd_ = -1;
    return ok;
}

FileDescriptor OpenForReading(const std::string& path)
{
    return FileDescriptor(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
}

FileDescriptor OpenForUpdating(const std::string& path)
{
    return FileDescriptor(::open(path.c_str(), O_RDWR | O_CLOEXEC));
}

AVIOContext* OpenFileReader(const std::string& path, int block)
{
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return nullptr;
    AVIOContext* reader = MakeContext(fd, block, false);
    // The descriptor is closed when no context could be made, so a null return leaves nothing
    // open.
    if (!reader)
        ::close(fd);
    return reader;
}

void CloseFileReader(AVIOContext* reader)
{
    if (!reader)
        return;
    ::close(Descriptor(reader->opaque));
    FreeContext(reader);
}

AVIOContext* MakeFileWriter(int fd, int block) { return MakeContext(fd, block, true); }

void FreeFileWriter(AVIOContext* writer)
{
    if (writer)
        FreeContext(writer);
}

int CreateTemporaryFile(const std::string& folder, const std::string& name, std::string& path)
{
    static const char letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    // Each thread has its own generator, seeded once, so concurrent callers share no state.
    thread_local std::mt19937_64 random{std::random_device{}()};
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::string suffix(6, 'x');
        for (char& c : suffix)
            c = letters[random() % (sizeof letters - 1)];
        path = folder + "/." + name + "-" + suffix;
        // O_EXCL makes the create fail on a name that exists, so a success is always a new file;
        // the process umask narrows the 0666 mode.
        const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        // Only a name clash is retried; any other failure returns -1 with errno as open left it.
        if (fd >= 0 || errno != EEXIST)
            return fd;
    }
    errno = EEXIST;
    return -1;
}

} // namespace media
