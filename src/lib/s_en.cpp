/*
 * Upper-cases a folder text and settles its last backslash by mode, one routine returning the
 * result and the other leaving it in the argument.
 */
#include "lib/s_en.h"

#include "lib/s_str.h"

// The caller's `text` is only upper-cased; the backslash changes in the returned copy. Mode 2
// makes "A:\DOS\" of "a:\dos".
std::string NormalizeFolderName(std::string& text, int mode) {
  UpperCaseText(text);
  const bool endsInBackslash = !text.empty() && text.back() == '\\';
  switch (mode) {
    case 1:
      if (!endsInBackslash) return text + '\\';
      break;
    case 2:
      if (text.size() >= 4 && !endsInBackslash) return text + '\\';
      break;
    case 3:
      if (text.size() != 3 && endsInBackslash) return text.substr(0, text.size() - 1);
      break;
    default:
      break;
  }
  return text;
}

void NormalizeFolderNameInPlace(std::string& text, int mode) {
  UpperCaseText(text);
  const bool endsInBackslash = !text.empty() && text.back() == '\\';
  if ((mode == 1 && !endsInBackslash) || (mode == 2 && text.size() >= 4 && !endsInBackslash)) {
    text += '\\';
  } else if (mode == 3 && text.size() != 3 && endsInBackslash) {
    text.pop_back();
  }
}
