// A file of the run as the file table holds it: its host handle, its
// read-ahead or write buffer, and, for a report, the temporary it is written
// to. Shared by the parts of the run-time that open, read, write and commit
// files; nothing outside the run-time sees it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>

#include "runtime/runtime.h"

namespace run_buffers {

// A file's buffer: small at first; the read-ahead of a file, and a report's
// write buffer, large once the file proves larger, so that a large file costs
// few system calls and a small one little memory.
constexpr std::size_t kBufferSize = 64 * 1024;
constexpr std::size_t kLargeBuffer = 1024 * 1024;

}  // namespace run_buffers

struct RunContext::File {
  int handle = 0;
  dos::Path path;  // as it was opened, for diagnostics
  bool writing = false;
  // Read-ahead, or bytes waiting to be written: taken at the first read or
  // write, so that a file opened only to see that it exists costs none.
  std::unique_ptr<char[]> buffer;
  std::size_t pos = 0;       // reading: next byte in buffer
  std::size_t len = 0;       // reading: bytes in buffer
  bool ended = false;        // reading: the platform came back short
  std::uint64_t filled = 0;  // reading: where the byte after the buffer lies in the file
  // Writing reports: the charset, asked of the platform at the first line.
  std::optional<dos::Charset> reportCharset;
  // A report: its place, the temporary file it is written to, and the first
  // failure met on the way (from then on nothing more is written).
  bool report = false;
  dos::Path target, temporary;
  int failure = dos::kOk;
  bool toOutput = false;  // a report written to standard output

  std::size_t size = run_buffers::kBufferSize;  // of the buffer

  char* Data() {
    if (!buffer) buffer.reset(new char[size]);
    return buffer.get();
  }
  // Makes the buffer large, keeping its first `keep` bytes.
  void Grow(std::size_t keep) {
    std::unique_ptr<char[]> grown(new char[run_buffers::kLargeBuffer]);
    if (buffer && keep > 0) std::memcpy(grown.get(), buffer.get(), keep);
    buffer = std::move(grown);
    size = run_buffers::kLargeBuffer;
  }
};
