// The file system behind FolderItem and the streams. The program talks to
// the disk only through the current FileSystem, so tests can put one in its
// place that fails where they want (a full disk, a folder that cannot be
// written) and check that nothing is lost. Paths are UTF-8 absolute paths.
// Every operation reports failure as a value; none throws.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace ui {

// One open file. Reads and writes take explicit positions; the streams keep
// the current position themselves.
class FileHandle {
public:
    virtual ~FileHandle() = default;
    // The file's length in bytes, -1 when it cannot be found out.
    virtual std::int64_t Size() = 0;
    // Reads up to count bytes at pos into `into`; the number read (0 at the
    // end), -1 on an error.
    virtual std::int64_t ReadAt(std::int64_t pos, char* into, std::int64_t count) = 0;
    // Writes all count bytes at pos; false when not all of them were written.
    virtual bool WriteAt(std::int64_t pos, const char* data, std::int64_t count) = 0;
    // Closes the file. For a file opened for writing, the data is flushed
    // to the disk first; false when it may not have arrived there.
    virtual bool Close() = 0;
};

class FileSystem {
public:
    enum class Kind { None, File, Folder };

    virtual ~FileSystem() = default;
    // What is at path (following symbolic links); for a file, its length
    // goes to *length when length is not null.
    virtual Kind Stat(const std::string& path, std::int64_t* length) = 0;
    // Opens an existing file (not a folder) for reading; null when it cannot.
    virtual std::unique_ptr<FileHandle> OpenRead(const std::string& path) = 0;
    // Creates the file anew for reading and writing, emptying a file that is
    // already there; null when it cannot.
    virtual std::unique_ptr<FileHandle> Create(const std::string& path) = 0;
    // Creates the file for reading and writing only when nothing is at
    // path yet, in one step; null when something is there or it cannot.
    // The default looks first and then creates, for stand-ins of tests.
    virtual std::unique_ptr<FileHandle> CreateNew(const std::string& path)
    {
        if (Stat(path, nullptr) != Kind::None)
            return nullptr;
        return Create(path);
    }
    // Renames from to to. With replace, a file already at `to` is replaced
    // in one step (readers see either the old or the new file); without it,
    // an existing `to` makes the rename fail and nothing changes.
    virtual bool Rename(const std::string& from, const std::string& to, bool replace) = 0;
    // Removes a file or an empty folder.
    virtual bool Remove(const std::string& path) = 0;
    // Creates the folder and any missing folders above it; true when the
    // folder exists afterwards.
    virtual bool MakeFolders(const std::string& path) = 0;
};

// The disk itself.
FileSystem& RealFileSystem();
// The file system the program uses now (the real one unless replaced).
FileSystem& CurrentFileSystem();
// Puts fs in place of the current file system, for the whole program; null
// restores the real one. The caller keeps fs alive while it is in place.
void SetFileSystem(FileSystem* fs);

} // namespace ui
