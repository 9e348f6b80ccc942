/*
 * Turns host file names into the upper-cased form a directory search shows. Pure ASCII names are
 * folded straight into the caller's string; others must survive the trip to CP932 and back, or
 * their raw bytes are folded instead.
 */
#include "dos/dos_names.h"

#include "dos/cp932.h"

namespace dos {

std::string FoldSjis(const std::string& s) {
  std::string out = s;
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned char c = out[i];
    if (IsLeadByte(c)) {
      // The second byte can itself lie in 'a' to 'z', as in 0x83 0x61, and folding it would make
      // another character.
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 0x20);
    }
  }
  return out;
}

std::string FoundName(std::string_view host) {
  std::string name;
  FoundNameInto(host, name);
  return name;
}

void FoundNameInto(std::string_view host, std::string& name) {
  bool ascii = true;
  for (unsigned char c : host) ascii = ascii && c < 0x80;
  if (ascii) {
    // No double-byte character: every letter is folded.
    name.resize(host.size());
    for (std::size_t i = 0; i < host.size(); ++i) {
      const char c = host[i];
      name[i] = c >= 'a' && c <= 'z' ? static_cast<char>(c - 0x20) : c;
    }
    return;
  }
  const std::string raw(host);
  std::string sjis, back;
  if (Utf8ToCp932(raw, sjis) && Cp932ToUtf8(sjis, back) && back == raw) {
    name = FoldSjis(sjis);
  } else {
    name = FoldSjis(raw);
  }
}

}  // namespace dos
