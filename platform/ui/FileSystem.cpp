/*
 * Implements the file system interface on POSIX calls. PosixFile owns one descriptor and reads and
 * writes at explicit offsets, looping over short transfers and EINTR; closing it syncs written
 * data first and keeps the outcome. PosixFileSystem works by path, and CurrentFileSystem returns
 * either an installed replacement or one real instance built on first use.
 */
#include "platform/ui/FileSystem.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ui {

namespace {

class PosixFile final : public FileHandle {
public:
    PosixFile(int fd, bool writable) : fd_(fd), writable_(writable) {}
    ~PosixFile() override { Close(); }

    std::int64_t Size() override
    {
        struct stat st {};
        if (fd_ < 0 || fstat(fd_, &st) != 0)
            return -1;
        return st.st_size;
    }

    std::int64_t ReadAt(std::int64_t pos, char* into, std::int64_t count) override
    {
        // A negative position or count is an error, not a zero-byte read.
        if (fd_ < 0 || pos < 0 || count < 0)
            return -1;
        std::int64_t done = 0;
        while (done < count) {
            // pread may return fewer bytes than asked, so the loop goes on until count is reached
            // or a 0 return marks the end of the file. For example, 10 bytes asked at pos 95 of a
            // 100-byte file return 5.
            const ssize_t n = pread(fd_, into + done, static_cast<std::size_t>(count - done), pos + done);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return -1;
            if (n == 0)
                break;
            done += n;
        }
        return done;
    }

    bool WriteAt(std::int64_t pos, const char* data, std::int64_t count) override
    {
        if (fd_ < 0 || !writable_ || pos < 0 || count < 0)
            return false;
        std::int64_t done = 0;
        while (done < count) {
            const ssize_t n = pwrite(fd_, data + done, static_cast<std::size_t>(count - done), pos + done);
            if (n < 0 && errno == EINTR)
                continue;
            // A zero-byte write would make no progress, so it counts as a failure.
            if (n <= 0)
                return false;
            done += n;
        }
        return true;
    }

    bool Close() override
    {
        // A second Close returns the first one's result instead of closing again, and the
        // destructor relies on this.
        if (fd_ < 0)
            return closeResult_;
        bool ok = true;
        // fd_ is cleared even when fsync or close fails, so the descriptor is closed only once. An
        // error that shows only at flush time reaches the caller as false.
        if (writable_ && fsync(fd_) != 0)
            ok = false;
        if (::close(fd_) != 0)
            ok = false;
        fd_ = -1;
        closeResult_ = ok;
        return ok;
    }

private:
    int fd_;
    bool writable_;
    bool closeResult_ = true;
};

class PosixFileSystem final : public FileSystem {
public:
    Kind Stat(const std::string& path, std::int64_t* length) override
    {
        struct stat st {};
        // An empty path is None without asking the system.
        if (path.empty() || stat(path.c_str(), &st) != 0)
            return Kind::None;
        if (S_ISDIR(st.st_mode))
            return Kind::Folder;
        // The length is written only for a file; for a folder or a missing path, *length keeps its
        // prior value.
        if (length)
            *length = st.st_size;
        return Kind::File;
    }

    std::unique_ptr<FileHandle> OpenRead(const std::string& path) override
    {
        const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0)
            return nullptr;
        struct stat st {};
        // Opening a folder read-only can succeed, so fstat rejects it here and the descriptor is
        // closed before returning null.
        if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
            ::close(fd);
            return nullptr;
        }
        return std::make_unique<PosixFile>(fd, false);
    }

    std::unique_ptr<FileHandle> Create(const std::string& path) override
    {
        // O_TRUNC empties an existing file, and mode 0666 is narrowed by the process umask.
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0)
            return nullptr;
        return std::make_unique<PosixFile>(fd, true);
    }

    std::unique_ptr<FileHandle> CreateNew(const std::string& path) override
    {
        // O_EXCL makes the existence check and the creation one step, so of two creators only one
        // succeeds.
        const int fd = open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0)
            return nullptr;
        return std::make_unique<PosixFile>(fd, true);
    }

    bool Rename(const std::string& from, const std::string& to, bool replace) override
    {
        if (replace)
            return ::rename(from.c_str(), to.c_str()) == 0;
        // EINVAL or ENOSYS means the flag itself is unsupported; any other error, such as an
        // existing target, is final.
        if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
            return true;
        if (errno != EINVAL && errno != ENOSYS)
            return false;
        // A file system without the no-replace flag: a hard link fails when
        // the target exists, which gives the same guarantee for files.
        if (link(from.c_str(), to.c_str()) != 0)
            return false;
        // Once linked, the file exists under both names, and a failing unlink leaves it so and
        // returns false.
        return unlink(from.c_str()) == 0;
    }

    bool Remove(const std::string& path) override { return ::remove(path.c_str()) == 0; }

    bool MakeFolders(const std::string& path) override
    {
        // Parents are created first by recursion: for /a/b/c it makes /a, then /a/b, then /a/b/c.
        if (Stat(path, nullptr) == Kind::Folder)
            return true;
        if (path.empty())
            return false;
        const auto slash = path.find_last_of('/');
        if (slash != std::string::npos && slash > 0 && !MakeFolders(path.substr(0, slash)))
            return false;
        // EEXIST counts as success only if a folder is there, which also covers another process
        // creating it in between.
        return mkdir(path.c_str(), 0777) == 0 || (errno == EEXIST && Stat(path, nullptr) == Kind::Folder);
    }
};

// Null means no replacement is installed; the pointer is not owned.
FileSystem* currentFileSystem = nullptr;

} // namespace

FileSystem& RealFileSystem()
{
    // Built on first use and kept for the life of the program.
    static PosixFileSystem real;
    return real;
}

FileSystem& CurrentFileSystem() { return currentFileSystem ? *currentFileSystem : RealFileSystem(); }

void SetFileSystem(FileSystem* fs) { currentFileSystem = fs; }

} // namespace ui
