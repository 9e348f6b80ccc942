// S_EN: the folder-name normaliser.
#pragma once

#include <string>

// Upper-cases `text` in place (S_STR case rules) and returns it with its
// trailing backslash settled by `mode`:
//   1: a "\" is added unless the last byte is one;
//   2: as 1, but texts of 0 to 3 bytes ("A:", "A:\") are left as they are;
//   3: a trailing "\" is removed, except from a 3-byte text ("C:\").
// Any other mode returns the upper-cased text. Only the last byte is looked
// at, so a double-byte character ending in 0x5C counts as a backslash.
std::string NormalizeFolderName(std::string& text, int mode);
// The same text left in `text` itself.
void NormalizeFolderNameInPlace(std::string& text, int mode);
