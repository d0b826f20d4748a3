// A file opened for reading or for reading and writing, read and written as
// bytes at a current position. It owns its file and closes it when it goes.
#pragma once

#include "platform/ui/FileSystem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

namespace ui {

class BinaryStream {
public:
    explicit BinaryStream(std::unique_ptr<FileHandle> file);
    ~BinaryStream();
    BinaryStream(const BinaryStream&) = delete;
    BinaryStream& operator=(const BinaryStream&) = delete;

    std::int64_t Position() const { return position_; }
    void SetPosition(std::int64_t position) { position_ = position < 0 ? 0 : position; }
    // The file's length in bytes (0 when it cannot be found out).
    std::int64_t Length() const;
    // Up to count bytes from the position on, fewer at the end of the file
    // (none after an error); the position moves past them.
    std::string Read(std::int64_t count);
    // Writes the bytes at the position and moves past them; false when they
    // were not all written (a full disk, a read-only stream, a closed one).
    bool Write(std::string_view bytes);
    // True once any write has failed.
    bool WriteError() const { return writeError_; }
    // Closes the file (further reads give nothing, writes fail). True when
    // every write reached the file: no write failed and the data was flushed.
    bool Close();

private:
    std::unique_ptr<FileHandle> file_;
    std::int64_t position_ = 0;
    bool writeError_ = false;
};

} // namespace ui
