// The run-time's buffered file operations, which every reader and writer is
// built on, against a plain model of a file: a fuzzed sequence of reads over
// a file of up to about three read-aheads, and of writes, so that the
// buffers' ends fall everywhere.
//
// Input: 3 bytes of file length, then operations of 3 bytes each (a code and
// a 16-bit argument, low byte first).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "runtime/runtime.h"

namespace {

constexpr std::size_t kMaxLength = 200000;
constexpr std::size_t kMaxWritten = 1 << 20;

// Every byte value comes back within a few hundred bytes, LF among them.
std::string Pattern(std::size_t length, std::size_t seed) {
  std::string s(length, '\0');
  for (std::size_t i = 0; i < length; ++i) {
    s[i] = static_cast<char>(((i + seed) * 131 + ((i + seed) >> 8)) & 0xFF);
  }
  return s;
}

void Require(bool holds) {
  if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 3) return 0;
  const std::size_t length = (data[0] | data[1] << 8 | data[2] << 16) % kMaxLength;
  const std::string content = Pattern(length, 0);
  FuzzWrite("in.bin", content);
  RunContext run;
  FileNumber in = FuzzOpen(run, "in.bin");
  run.DeleteFile("out.bin");  // made anew each time: files are only ever created new
  run.LastError = 0;
  FileNumber out = run.OpenFile("out.bin", dos::OpenMode::kCreateNew).file;
  Require(out != 0);

  std::size_t pos = 0;   // the model's read position
  std::string written;   // the model's output file
  std::string got;
  char c = 0;
  for (std::size_t i = 3; i + 3 <= size; i += 3) {
    const std::size_t arg = data[i + 1] | data[i + 2] << 8;
    const std::size_t left = content.size() - pos;
    const int code = data[i] % 10;
    if (code >= 6 && code <= 8 && written.size() > kMaxWritten) continue;
    switch (code) {
      case 0: {
        const bool any = run.ReadBytes(in, arg, got);
        Require(got == content.substr(pos, arg) && any == !got.empty());
        pos += got.size();
        break;
      }
      case 1:
        if (run.ReadByte(in, c)) {
          Require(left > 0 && c == content[pos]);
          ++pos;
        } else {
          Require(left == 0);
        }
        break;
      case 2:
        Require(run.PeekByte(in, c) ? left > 0 && c == content[pos] : left == 0);
        break;
      case 3:
        Require(run.AtEnd(in) == (left == 0));
        break;
      case 4: {
        const char delimiter = static_cast<char>(arg & 0xFF);
        bool sawAny = false;
        const bool found = run.ReadUntil(in, delimiter, got, &sawAny);
        const std::size_t hit = content.find(delimiter, pos);
        Require(sawAny == (left > 0) && found == (hit != std::string::npos));
        if (found) {
          Require(got == content.substr(pos, hit - pos));
          pos = hit + 1;
        } else {
          Require(got == content.substr(pos));
          pos = content.size();
        }
        break;
      }
      case 5: {
        const std::string_view ahead = run.BufferedBytes(in);
        Require(ahead.empty() == (left == 0) && content.compare(pos, ahead.size(), ahead) == 0);
        const std::size_t skip = std::min(arg, ahead.size());
        run.SkipBytes(in, skip);
        pos += skip;
        break;
      }
      case 6: {
        const std::string text = Pattern(arg % 1024, written.size());
        run.WriteText(out, text);
        written += text;
        break;
      }
      case 7: {
        const std::string text = Pattern(arg, written.size());
        run.WriteText(out, text);  // up to the whole buffer, and beyond it
        written += text;
        break;
      }
      case 8: {
        const std::string text = Pattern(arg % 512, written.size());
        run.WriteLine(out, text);
        written += text + "\r\n";
        break;
      }
      default:
        Require(run.LastError == 0);
        break;
    }
  }
  run.CloseAllFiles();
  Require(run.LastError == 0 && FuzzRead("out.bin") == written);
  return 0;
}
