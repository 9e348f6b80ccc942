/*
 * Checks the folder name rules mode by mode, through both the returning and the in-place function.
 * Each mode upper-cases the text; 1 and 2 may add a closing backslash, 3 may remove one, and other
 * values do neither. The closing backslash is judged by the last byte alone, even when it is half
 * of a kanji.
 */
#include "lib/s_en.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  int mode;
  std::string text;
  std::string result;
  std::string textAfter;  // the caller's text is upper-cased in place
};

TEST(NormalizeFolderNameTest, Modes) {
  const std::string kanjiBackslash = "\x95\\";  // a kanji whose second byte is 0x5C
  // Mode 2 adds a backslash only to texts above 3 bytes, so "tmp" stays bare and "abcd" gains one.
  // Mode 3 spares 3-byte texts, which keeps the root "C:\" whole.
  const std::vector<Case> cases = {
      {2, "c:\\tmp", "C:\\TMP\\", "C:\\TMP"},
      {2, "C:\\TMP\\", "C:\\TMP\\", "C:\\TMP\\"},
      {2, "C:", "C:", "C:"},
      {2, "A:\\", "A:\\", "A:\\"},
      {2, "tmp", "TMP", "TMP"},
      {2, "abcd", "ABCD\\", "ABCD"},
      {2, "", "", ""},
      {2, "C:\\" + kanjiBackslash, "C:\\" + kanjiBackslash, "C:\\" + kanjiBackslash},
      {2, "c:\\\x82\x81", "C:\\\x82\x60\\", "C:\\\x82\x60"},
      {1, "", "\\", ""},
      {1, "a:", "A:\\", "A:"},
      {1, "C:\\TMP\\", "C:\\TMP\\", "C:\\TMP\\"},
      {1, "AB" + kanjiBackslash, "AB" + kanjiBackslash, "AB" + kanjiBackslash},
      {3, "C:\\", "C:\\", "C:\\"},
      {3, "c:\\tmp\\", "C:\\TMP", "C:\\TMP\\"},
      {3, "C:\\TMP", "C:\\TMP", "C:\\TMP"},
      {3, "\\", "", "\\"},
      {3, "", "", ""},
      {3, "C:" + kanjiBackslash, "C:\x95", "C:" + kanjiBackslash},
      {3, "ab\\", "AB\\", "AB\\"},  // the 3-byte rule holds for any text
      {0, "c:\\tmp\\", "C:\\TMP\\", "C:\\TMP\\"},
      {7, "c:\\tmp", "C:\\TMP", "C:\\TMP"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    EXPECT_EQ(NormalizeFolderName(text, c.mode), c.result) << c.mode << " " << c.text;
    EXPECT_EQ(text, c.textAfter) << c.mode << " " << c.text;
    std::string inPlace = c.text;
    NormalizeFolderNameInPlace(inPlace, c.mode);
    EXPECT_EQ(inPlace, c.result) << c.mode << " " << c.text;
  }
}

}  // namespace
