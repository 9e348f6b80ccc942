#include "dos/cp932.h"

#include <iconv.h>

#include <cerrno>
#include <stdexcept>

namespace dos {
namespace {

class Converter {
 public:
  Converter(const char* to, const char* from) : cd_(iconv_open(to, from)) {
    if (cd_ == reinterpret_cast<iconv_t>(-1)) {
      throw std::runtime_error(std::string("iconv cannot convert ") + from + " to " + to);
    }
  }
  ~Converter() { iconv_close(cd_); }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;

  // Converts as much as it can; returns the number of input bytes left
  // unconverted at the point it stopped (0 when everything converted).
  std::size_t Run(const char* data, std::size_t size, std::string& out) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* in = const_cast<char*>(data);
    std::size_t inLeft = size;
    char chunk[1024];
    while (inLeft > 0) {
      char* dst = chunk;
      std::size_t dstLeft = sizeof chunk;
      std::size_t rc = iconv(cd_, &in, &inLeft, &dst, &dstLeft);
      out.append(chunk, dst - chunk);
      if (rc == static_cast<std::size_t>(-1)) {
        if (errno == E2BIG) continue;
        return inLeft;
      }
    }
    char* dst = chunk;
    std::size_t dstLeft = sizeof chunk;
    iconv(cd_, nullptr, nullptr, &dst, &dstLeft);
    out.append(chunk, dst - chunk);
    return 0;
  }

 private:
  iconv_t cd_;
};

Converter& ToUtf8() {
  static Converter c("UTF-8", "CP932");
  return c;
}

Converter& ToCp932() {
  static Converter c("CP932", "UTF-8");
  return c;
}

bool IsAscii(const std::string& s) {
  for (unsigned char c : s) {
    if (c >= 0x80) return false;
  }
  return true;
}

}  // namespace

bool Cp932ToUtf8(const std::string& in, std::string& out) {
  out.clear();
  if (IsAscii(in)) {
    out = in;
    return true;
  }
  return ToUtf8().Run(in.data(), in.size(), out) == 0;
}

bool Utf8ToCp932(const std::string& in, std::string& out) {
  out.clear();
  if (IsAscii(in)) {
    out = in;
    return true;
  }
  return ToCp932().Run(in.data(), in.size(), out) == 0;
}

std::string Cp932ToUtf8Lossy(const std::string& in) {
  std::string out;
  if (IsAscii(in)) return in;
  const char* p = in.data();
  std::size_t left = in.size();
  while (left > 0) {
    std::size_t rest = ToUtf8().Run(p, left, out);
    if (rest == 0) break;
    // Skip the byte that did not convert (a lone lead byte, an unmapped
    // pair's first byte) and go on after it.
    out += "\xEF\xBF\xBD";
    p += left - rest + 1;
    left = rest - 1;
  }
  return out;
}

std::string Sjis(const char* utf8) {
  std::string out;
  if (!Utf8ToCp932(utf8, out)) throw std::logic_error("program text does not convert to CP932");
  return out;
}

}  // namespace dos
