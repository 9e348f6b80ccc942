/*
 * Strips the spaces from a typed file name and cuts it at the first point, so "A B.C.TXT" becomes
 * "AB" and "C.TXT".
 */
#include "lib/s_fdev.h"

#include "lib/s_str.h"

void SplitFileSpec(std::string& stem, std::string& extension, std::string& fileSpec) {
  // Work on a copy, so that any of the three may name the same text.
  const std::string typed = fileSpec;
  std::string compact;
  compact.reserve(typed.size());
  for (std::size_t i = 0; i < typed.size();) {
    const std::size_t length =
        IsLeadByte(static_cast<unsigned char>(typed[i])) && i + 1 < typed.size() ? 2 : 1;
    if (!(length == 1 && typed[i] == ' ')) compact.append(typed, i, length);
    i += length;
  }

  // Both parts are copied out before `compact` is moved from. Where arguments name the same text,
  // the last assignment wins.
  const std::size_t stop = compact.find('.');
  std::string newStem = stop == std::string::npos ? compact : compact.substr(0, stop);
  std::string newExtension = stop == std::string::npos ? std::string() : compact.substr(stop + 1);
  fileSpec = std::move(compact);
  stem = std::move(newStem);
  extension = std::move(newExtension);
}
