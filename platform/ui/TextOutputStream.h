// A text file being written: texts go out as their UTF-8 bytes, one after
// the other. WriteLine adds the line end the caller chose (a line feed unless
// SetDelimiter says otherwise). It owns its file and closes it when it goes.
#pragma once

#include "platform/ui/BinaryStream.h"

#include <memory>
#include <string>
#include <string_view>

namespace ui {

class TextOutputStream {
public:
    explicit TextOutputStream(std::unique_ptr<FileHandle> file);

    const std::string& Delimiter() const { return delimiter_; }
    void SetDelimiter(std::string delimiter) { delimiter_ = std::move(delimiter); }

    // False when the text was not all written.
    bool Write(std::string_view text);
    bool WriteLine(std::string_view text);
    // True when everything written reached the file.
    bool Close();

private:
    BinaryStream stream_;
    std::string delimiter_ = "\n";
};

} // namespace ui
