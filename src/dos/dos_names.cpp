#include "dos/dos_names.h"

#include "dos/cp932.h"

namespace dos {

std::string FoldSjis(const std::string& s) {
  std::string out = s;
  for (std::size_t i = 0; i < out.size(); ++i) {
    unsigned char c = out[i];
    if (IsLeadByte(c)) {
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      out[i] = static_cast<char>(c - 0x20);
    }
  }
  return out;
}

std::string FoundName(std::string_view host) {
  bool ascii = true;
  for (unsigned char c : host) ascii = ascii && c < 0x80;
  std::string name(host);
  if (ascii) return FoldSjis(name);
  std::string sjis, back;
  if (Utf8ToCp932(name, sjis) && Cp932ToUtf8(sjis, back) && back == name) return FoldSjis(sjis);
  return FoldSjis(name);
}

}  // namespace dos
