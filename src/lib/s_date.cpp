#include "lib/s_date.h"

#include <string_view>

#include "lib/s_str.h"

namespace {

// The bytes from 1-based position `from`, at most `count` of them; only the
// bytes that exist.
std::string_view Piece(std::string_view text, std::size_t from, std::size_t count) {
  if (from - 1 >= text.size()) return {};
  return text.substr(from - 1, count);
}

int16_t PieceNumber(std::string_view piece) { return RoundToInt16(LeadingNumber(piece)); }

// Days of the months in front of month m of a common year.
int32_t DaysBeforeMonth(int32_t m) {
  static constexpr int32_t kDays[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
  return m >= 2 && m <= 12 ? kDays[m - 1] : 0;
}

}  // namespace

int32_t DateToDayNumber(std::string& text) {
  if (text.size() == 8) {
    text.insert(0, LeadingNumber(Piece(text, 1, 2)) > 50 ? "19" : "20");
  }
  const std::string_view view(text);
  const int32_t year = PieceNumber(Piece(view, 1, 4));
  const int32_t month = PieceNumber(Piece(view, 6, 2));
  const int32_t day = PieceNumber(view.size() >= 2 ? view.substr(view.size() - 2) : view);

  const int32_t y = year - 1600;
  int32_t n = 365 * y + (y / 4 - y / 100) + y / 400;
  if (y > 0) n += 1;
  n += day;
  n += DaysBeforeMonth(month);
  const bool leap = year % 4 == 0 && (year % 400 == 0 || year % 100 != 0);
  if (leap) {
    if (month > 2) n += 1;
    if (y > 0) n -= 1;
  }
  return n;
}
