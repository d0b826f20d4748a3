// The header fields of an HTTP response, in the order received.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace ui {

class InternetHeaders {
public:
    void Append(std::string name, std::string value) { fields_.emplace_back(std::move(name), std::move(value)); }
    const std::vector<std::pair<std::string, std::string>>& Fields() const { return fields_; }
    // The value of the first field of that name (letter case ignored), ""
    // when there is none.
    std::string Value(std::string_view name) const;

private:
    std::vector<std::pair<std::string, std::string>> fields_;
};

} // namespace ui
