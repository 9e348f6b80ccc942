// Standard output for the exports: data bytes gathered into large writes,
// shaped as the output stream RapidJSON's writer takes.
#pragma once

#include <cstddef>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

#include "runtime/runtime.h"

class OutputStream {
 public:
  using Ch = char;
  static constexpr std::size_t kSize = 256 * 1024;

  explicit OutputStream(RunContext& run) : run_(run), buffer_(new char[kSize]) {}
  OutputStream(const OutputStream&) = delete;
  OutputStream& operator=(const OutputStream&) = delete;

  void Put(char c) {
    if (length_ == kSize) Drain();
    buffer_[length_++] = c;
  }
  void Write(std::string_view bytes) {
    if (kSize - length_ < bytes.size()) {
      Drain();
      if (bytes.size() >= kSize) {
        run_.WriteOutput(bytes.data(), bytes.size());
        return;
      }
    }
    std::memcpy(buffer_.get() + length_, bytes.data(), bytes.size());
    length_ += bytes.size();
  }
  // Room for `n` bytes after what is gathered: in the buffer when they fit
  // there, else in a spare one. Keep(end) then keeps what was put there up to
  // `end`.
  char* Reserve(std::size_t n) {
    spareInUse_ = n > kSize;
    if (spareInUse_) {
      if (spare_.size() < n) spare_.resize(n);
      return spare_.data();
    }
    if (kSize - length_ < n) Drain();
    return buffer_.get() + length_;
  }
  void Keep(const char* end) {
    if (spareInUse_) {
      Write(std::string_view(spare_.data(), static_cast<std::size_t>(end - spare_.data())));
    } else {
      length_ = static_cast<std::size_t>(end - buffer_.get());
    }
  }
  // The JSON writer calls this after every whole value; the bytes wait for
  // the buffer to fill (or Drain) instead.
  void Flush() {}
  // Writes out what is gathered.
  void Drain() {
    if (length_ == 0) return;
    const std::size_t n = length_;
    length_ = 0;
    run_.WriteOutput(buffer_.get(), n);
  }

 private:
  RunContext& run_;
  std::unique_ptr<char[]> buffer_;
  std::size_t length_ = 0;
  std::string spare_;  // a record too long for the buffer
  bool spareInUse_ = false;
};
