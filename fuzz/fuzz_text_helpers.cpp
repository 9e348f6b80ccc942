// Folder names, file specifications, dates and times, and the text walkers.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "lib/s_date.h"
#include "lib/s_en.h"
#include "lib/s_fdev.h"
#include "lib/s_str.h"
#include "lib/s_time.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string text(reinterpret_cast<const char*>(data), size);
  for (int mode = 0; mode <= 3; ++mode) {
    // A fresh copy for each mode, so nothing one call does to its argument reaches the next.
    std::string t = text;
    std::string r = NormalizeFolderName(t, mode);
    // The result may outgrow the name by one byte at most: 3 bytes in, no more than 4 out.
    if (r.size() > t.size() + 1) std::abort();
  }
  std::string fileSpec = text, stem, ext;
  SplitFileSpec(stem, ext, fileSpec);
  if (stem.size() + ext.size() > fileSpec.size()) std::abort();
  std::string d = text;
  // The result is dropped; this only shows that any bytes can be passed and the call returns.
  DateToDayNumber(d);
  std::string t = text;
  TimeToSeconds(t);
  std::string removed = RemoveChar(text, "\t");
  if (removed.size() > text.size()) std::abort();
  // Built by count, since a "\0" literal would convert to an empty string.
  std::string before = TextBefore(text, std::string(1, '\0'));
  if (before.size() > text.size()) std::abort();
  if (CharCount(text) > static_cast<int>(text.size())) std::abort();
  return 0;
}
