// Names as DOS shows them: ASCII letters folded the way DOS folds them, and
// the name a directory search shows for a host name.
#pragma once

#include <string>
#include <string_view>

namespace dos {

// ASCII letters upper-cased; the second byte of a double-byte character is
// never touched.
std::string FoldSjis(const std::string& s);
// A host name (UTF-8 or raw bytes) as a directory search shows it: converted
// to CP932 when it converts and converts back to the same name, raw bytes
// otherwise, then folded.
std::string FoundName(std::string_view host);
// The same into `name`, whose room is used again.
void FoundNameInto(std::string_view host, std::string& name);

}  // namespace dos
