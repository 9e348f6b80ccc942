#include "lib/s_time.h"

#include <string_view>

#include "lib/s_str.h"

double TimeToSeconds(std::string& text) {
  if (text.size() < 3 || text[2] != ':') text.insert(0, 1, '0');
  if (text.size() != 8) text += ":00";
  // Widened, the text has at least 4 bytes ("0:00" from an empty one).
  const std::string_view view(text);
  const double hours = LeadingNumber(view.substr(0, 2));
  const double minutes = LeadingNumber(view.substr(3, 2));
  const double seconds = LeadingNumber(view.substr(view.size() - 2));
  return hours * 3600.0 + minutes * 60.0 + seconds;
}
