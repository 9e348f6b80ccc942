// A list of names kept packed: all their bytes in one text, each name found
// by where it begins, so that thousands of names cost their bytes and four
// more each, not a heap block apiece (the text stays far below 4 GiB: a
// candidate table holds at most 32,767 paths). Entry 0 is an entry like any other;
// the merge's candidate table leaves it unused.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class NameTable {
 public:
  NameTable() = default;
  // `count` empty names.
  explicit NameTable(std::size_t count) : begins_(count + 1, 0) {}
  explicit NameTable(const std::vector<std::string>& names) {
    for (const std::string& name : names) push_back(name);
  }

  std::size_t size() const { return begins_.size() - 1; }
  bool empty() const { return size() == 0; }
  std::string_view operator[](std::size_t i) const {
    return std::string_view(text_).substr(begins_[i], begins_[i + 1] - begins_[i]);
  }
  // The bytes of all names together.
  std::size_t bytes() const { return text_.size(); }

  void push_back(std::string_view name) {
    text_.append(name);
    begins_.push_back(static_cast<std::uint32_t>(text_.size()));
  }
  // Room for `names` names of `bytes` bytes in all.
  void reserve(std::size_t names, std::size_t bytes) {
    begins_.reserve(names + 1);
    text_.reserve(bytes);
  }
  // Gives back room held beyond the names.
  void shrink_to_fit() {
    begins_.shrink_to_fit();
    text_.shrink_to_fit();
  }
  void clear() {
    text_.clear();
    begins_.assign(1, 0);
  }

  bool operator==(const NameTable& other) const {
    if (size() != other.size()) return false;
    for (std::size_t i = 0; i < size(); ++i) {
      if ((*this)[i] != other[i]) return false;
    }
    return true;
  }

 private:
  std::string text_;
  std::vector<std::uint32_t> begins_ = std::vector<std::uint32_t>(1, 0);  // [i] to [i+1]: name i
};
