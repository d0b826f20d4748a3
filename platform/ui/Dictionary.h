// A table from text keys to text values. Keys are compared byte for byte
// (letter case matters). Entries keep the order in which their keys were
// first stored: Key(0) is the oldest key; setting the value of a key that is
// already there keeps its place.
#pragma once

#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace ui {

class Dictionary {
public:
    bool HasKey(const std::string& key) const { return index_.count(key) != 0; }
    // The key's value; "" when the table does not hold the key.
    std::string Value(const std::string& key) const
    {
        const auto it = index_.find(key);
        return it == index_.end() ? std::string() : entries_[it->second].second;
    }
    void SetValue(const std::string& key, std::string value)
    {
        const auto [it, added] = index_.emplace(key, entries_.size());
        if (added)
            entries_.emplace_back(key, std::move(value));
        else
            entries_[it->second].second = std::move(value);
    }
    int Count() const { return static_cast<int>(entries_.size()); }
    // The key at position i (0 to Count() - 1); "" outside that range.
    std::string Key(int i) const
    {
        return i >= 0 && i < Count() ? entries_[static_cast<std::size_t>(i)].first : std::string();
    }

private:
    std::vector<std::pair<std::string, std::string>> entries_;
    std::unordered_map<std::string, std::size_t> index_;
};

} // namespace ui
