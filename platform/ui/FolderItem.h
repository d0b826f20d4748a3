// A place in the file system, held by its absolute path: a file or folder
// that may or may not exist. A FolderItem is a plain value; every operation
// goes to the current FileSystem (and Launch to the current Desktop) when it
// is called.
//
// A default-constructed item, or the child of a name that is not a single
// file name (empty, ".", "..", or holding '/' or a NUL byte), refers to
// nothing: its path is "", it does not exist, and everything that would
// touch the disk fails. So a name typed by the user never reaches outside
// the folder it is meant for.
#pragma once

#include "platform/ui/BinaryStream.h"
#include "platform/ui/TextOutputStream.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace ui {

class FolderItem {
public:
    FolderItem() = default;
    // The item at path. A relative path is taken from the current folder;
    // "." and ".." parts, repeated and trailing slashes are folded away
    // without looking at the disk.
    explicit FolderItem(const std::string& path);

    // False for an item that refers to nothing.
    bool Valid() const { return !path_.empty(); }

    // The item of that name inside this folder, whether or not it exists.
    FolderItem Child(const std::string& name) const;
    // The folder that holds this item; the root folder is its own parent.
    FolderItem Parent() const;
    // The last part of the path ("/" for the root folder).
    std::string Name() const;
    std::string AbsolutePath() const { return path_; }
    // The item that path names: an absolute path as it is, a relative one
    // taken from this folder; none when nothing exists there.
    std::optional<FolderItem> GetRelative(const std::string& path) const;

    bool Exists() const;
    bool Directory() const;
    // A file's length in bytes; 0 for a folder or a missing item.
    std::int64_t Length() const;

    // Moves the item to dest; when dest is an existing folder, into it under
    // the item's own name. Never replaces: when something is already at the
    // target, or the target is on another file system, nothing moves and the
    // result is false.
    bool MoveFileTo(const FolderItem& dest) const;
    // Moves this file onto dest in one step, replacing any file there, so a
    // reader of dest sees the old file or the new one and never a part of
    // either. Both must be on one file system (use a place beside dest).
    bool MoveFileOver(const FolderItem& dest) const;
    // Removes the file, or the folder when it is empty.
    bool Delete() const;
    // Opens the item on the desktop: a folder in the file manager, a file
    // in its default program.
    bool Launch() const;

    // Opens the file read-only; none when it cannot be opened (a folder, a
    // missing or unreadable file).
    std::unique_ptr<BinaryStream> OpenAsBinaryFile() const;
    // Creates the file anew for reading and writing, replacing a file that
    // is there; none when it cannot. The file-type name describes the file
    // to a desktop that keeps types apart from names; here it changes
    // nothing on disk.
    std::unique_ptr<BinaryStream> CreateBinaryFile(const std::string& fileTypeName) const;
    // Creates the text file anew, replacing a file that is there; none when
    // it cannot.
    std::unique_ptr<TextOutputStream> CreateTextFile() const;
    // Creates a new, empty text file in this item's folder under a hidden
    // name no other file there has (".<name>-" and six random letters or
    // digits), to be moved over this item with MoveFileOver once it is
    // complete, or deleted. `created` receives the new file's item. None
    // when the folder cannot take a new file.
    std::unique_ptr<TextOutputStream> CreateTextFileBeside(FolderItem& created) const;

    bool operator==(const FolderItem&) const = default;

private:
    std::string path_;
};

// The item that path names (relative paths from the current folder); none
// for an empty path.
std::optional<FolderItem> GetFolderItem(const std::string& path);

namespace SpecialFolder {
// The user's preferences folder: $XDG_CONFIG_HOME when it is set to an
// absolute path, else ~/.config. It is created when missing.
FolderItem Preferences();
// The user's home folder: $HOME, else the home of the user's account.
FolderItem UserHome();
// The folder that holds the running program's executable.
FolderItem Executable();
} // namespace SpecialFolder

} // namespace ui
