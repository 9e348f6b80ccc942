// S_FDEV: splits a typed file name into stem and extension.
#pragma once

#include <string>

// Removes every ASCII space from `fileSpec` in place (a double-byte character is
// kept whole, full-width spaces included) and splits the result at its first
// "." into `stem` (before it) and `extension` (after it, without the ".").
// Without a "." the stem is the whole text and the extension is empty.
void SplitFileSpec(std::string& stem, std::string& extension, std::string& fileSpec);
