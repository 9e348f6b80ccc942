#include "merge/iff_reader.h"

#include <string>
#include <string_view>

#include "dos/cp932.h"

namespace {

void AppendWithoutNuls(std::string& line, std::string_view bytes) {
  for (std::size_t nul; (nul = bytes.find('\0')) != std::string_view::npos; bytes.remove_prefix(nul + 1)) {
    line.append(bytes.data(), nul);
  }
  line.append(bytes);
}

}  // namespace

bool ReadDescriptionLine(RunContext& run, FileNumber file, std::string& line) {
  line.clear();
  const int noted = run.LastError;
  run.LastError = 0;
  std::string_view bytes = run.BufferedBytes(file);
  if (bytes.empty() && run.LastError != 0) return false;  // not the end: the read failed
  run.LastError = noted;
  if (bytes.empty()) run.TrapOnFile(file, dos::kPastEnd);  // throws: 62 is never absorbed
  // The read-ahead is taken a piece at a time, up to the next CR or LF,
  // which ends the line; an LF right after a CR goes with it. NULs are
  // dropped.
  while (!bytes.empty()) {
    const std::size_t end = bytes.find_first_of("\r\n");
    AppendWithoutNuls(line, bytes.substr(0, end));
    if (end != std::string_view::npos) {
      run.SkipBytes(file, end + 1);
      char next;
      if (bytes[end] == '\r' && run.PeekByte(file, next) && next == '\n') run.SkipBytes(file, 1);
      return true;
    }
    run.SkipBytes(file, bytes.size());
    bytes = run.BufferedBytes(file);
  }
  return true;
}

bool IsValidUtf8(std::string_view text) {
  for (std::size_t i = 0; i < text.size();) {
    const unsigned char b = static_cast<unsigned char>(text[i]);
    if (b < 0x80) {
      ++i;
      continue;
    }
    std::size_t n;
    unsigned lo = 0x80, hi = 0xBF;  // the range of the second byte
    if (b >= 0xC2 && b <= 0xDF) {
      n = 2;
    } else if (b >= 0xE0 && b <= 0xEF) {
      n = 3;
      if (b == 0xE0) lo = 0xA0;  // no overlong form
      if (b == 0xED) hi = 0x9F;  // no surrogate
    } else if (b >= 0xF0 && b <= 0xF4) {
      n = 4;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
    } else {
      return false;
    }
    if (text.size() - i < n) return false;
    for (std::size_t k = 1; k < n; ++k) {
      const unsigned char c = static_cast<unsigned char>(text[i + k]);
      if (c < (k == 1 ? lo : 0x80) || c > (k == 1 ? hi : 0xBF)) return false;
    }
    i += n;
  }
  return true;
}

std::optional<std::string> DescriptionInShiftJis(RunContext& run, const std::string& path, const std::string& first,
                                                 std::string second) {
  const auto ascii = [](const std::string& s) {
    for (unsigned char c : s) {
      if (c >= 0x80) return false;
    }
    return true;
  };
  if (ascii(first) && ascii(second)) return second;  // the same bytes in either
  std::string scratch;
  const bool utf8 = IsValidUtf8(first) && IsValidUtf8(second);
  const bool sjis = dos::Cp932ToUtf8(first, scratch) && dos::Cp932ToUtf8(second, scratch);
  if (!utf8) return second;  // Shift-JIS, or bytes as the DOS program took them
  bool asUtf8 = !sjis;
  if (sjis) {
    const std::optional<std::string> setting = dos::Host().GetEnv("DEVAZU_IFF_CHARSET");
    asUtf8 = setting && (*setting == "utf-8" || *setting == "UTF-8");
    if (setting && !asUtf8 && *setting != "cp932" && *setting != "CP932") {
      ErrorLine(dos::Sjis("DEVAZU: 環境変数 ") + "DEVAZU_IFF_CHARSET" + dos::Sjis(" の値 ") + *setting +
                dos::Sjis(" は使えません。既定の文字コードで続けます。"));
    }
    std::string warning = dos::Sjis("DEVAZU: ") + ShownPath(path) +
                          dos::Sjis(" は Shift-JIS としても UTF-8 としても読めるので、");
    if (asUtf8) {
      warning += dos::Sjis("DEVAZU_IFF_CHARSET のとおり UTF-8 として読みました。");
    } else {
      warning += dos::Sjis("Shift-JIS として読みました（DEVAZU_IFF_CHARSET=utf-8 で UTF-8 として読みます）。");
    }
    ErrorLine(warning);
  }
  if (!asUtf8) return second;
  std::string converted;
  if (!dos::Utf8ToCp932(second, converted)) {
    run.TellFailure(dos::Sjis("DEVAZU: ") + ShownPath(path) +
                    dos::Sjis(" は UTF-8 ですが、Shift-JIS にない文字があるので組み込みません。"));
    return std::nullopt;
  }
  return converted;
}
