// S_FDEV: the file specification splitter.
#pragma once

#include <string>

// Removes every ASCII space from `spec` in place (a double-byte character is
// kept whole, full-width spaces included) and splits the result at its first
// "." into `stem` (before it) and `extension` (after it, without the ".").
// Without a "." the stem is the whole text and the extension is empty.
void SplitFileSpec(std::string& stem, std::string& extension, std::string& spec);
