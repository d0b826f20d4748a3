/*
 * Forwards texts to a BinaryStream over the owned file; WriteLine appends the current delimiter to
 * a copy of the text and writes both in one call.
 */
#include "platform/ui/TextOutputStream.h"

namespace ui {

TextOutputStream::TextOutputStream(std::unique_ptr<FileHandle> file) : stream_(std::move(file)) {}

bool TextOutputStream::Write(std::string_view text) { return stream_.Write(text); }

bool TextOutputStream::WriteLine(std::string_view text)
{
    std::string line(text);
    line += delimiter_;
    return stream_.Write(line);
}

bool TextOutputStream::Close() { return stream_.Close(); }

} // namespace ui
