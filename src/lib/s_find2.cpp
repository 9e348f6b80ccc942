/*
 * Searches a clipped index range of a table front to back and returns the first matching index,
 * comparing either the texts themselves or upper-cased copies.
 */
#include "lib/s_find2.h"

#include <algorithm>
#include <string_view>

#include "lib/s_str.h"

namespace {

bool Matches(std::string_view entry, std::string_view key, bool wholeText) {
  return wholeText ? entry == key : entry.find(key) != std::string_view::npos;
}

// Upper-cased copies live in buffers kept between calls, so that a warmed-up
// lookup allocates nothing.
void UpperCaseInto(const std::string& text, std::string& buffer) {
  buffer.assign(text);
  UpperCaseText(buffer);
}

}  // namespace

int FindInList(const std::vector<std::string>& table, const std::string& key,
               int16_t first, int16_t last, int16_t ignoreCase, int16_t wholeText) {
  const bool whole = wholeText != 0;
  if (key.empty() && !whole) return -1;
  // A negative `first` becomes 0. An empty table makes `to` -1, so the range test below ends the
  // search before any entry is read.
  const int from = std::max<int>(first, 0);
  const int to = std::min<int>(last, static_cast<int>(table.size()) - 1);
  if (from > to) return -1;

  if (ignoreCase == 0) {
    for (int i = from; i <= to; ++i) {
      if (Matches(table[i], key, whole)) return i;
    }
    return -1;
  }

  // One pair per thread, so concurrent lookups do not share buffers.
  thread_local std::string upperKey;
  thread_local std::string upperEntry;
  UpperCaseInto(key, upperKey);
  for (int i = from; i <= to; ++i) {
    UpperCaseInto(table[i], upperEntry);
    if (Matches(upperEntry, upperKey, whole)) return i;
  }
  return -1;
}
