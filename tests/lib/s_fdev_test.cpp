/*
 * Checks how SplitFileSpec cuts a file specification into stem and extension. Spaces are first
 * taken out of the caller's text, character by character, and the result is then cut at its first
 * full stop, byte by byte. The stop itself goes to neither part.
 */
#include "lib/s_fdev.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Case {
  std::string fileSpec;
  std::string stem;
  std::string extension;
  std::string specAfter;
};

TEST(SplitFileSpecTest, Cases) {
  const std::string katakana = "\x83\x8A\x83\x58\x83\x67\x83\x67";  // four characters
  const std::string fullWidthSpace = "\x81\x40";
  // The first stop wins even inside a directory name: "C:\V1.2\LIST.CPL" gives the stem "C:\V1".
  // The full-width space is a double-byte character and stays.
  const std::vector<Case> cases = {
      {"LIST.CPL", "LIST", "CPL", "LIST.CPL"},
      {"LIST", "LIST", "", "LIST"},
      {"A:\\DATA\\LIST.CPL", "A:\\DATA\\LIST", "CPL", "A:\\DATA\\LIST.CPL"},
      {"B:LIST", "B:LIST", "", "B:LIST"},
      {"LIST.CPL.OLD", "LIST", "CPL.OLD", "LIST.CPL.OLD"},
      {"C:\\V1.2\\LIST.CPL", "C:\\V1", "2\\LIST.CPL", "C:\\V1.2\\LIST.CPL"},
      {"..\\LIST.CPL", "", ".\\LIST.CPL", "..\\LIST.CPL"},
      {"LIST.", "LIST", "", "LIST."},
      {".CPL", "", "CPL", ".CPL"},
      {"MY LIST . CPL", "MYLIST", "CPL", "MYLIST.CPL"},
      {"  ", "", "", ""},
      {"", "", "", ""},
      {katakana + ".CPL", katakana, "CPL", katakana + ".CPL"},
      {"MY" + fullWidthSpace + "LIST.CPL", "MY" + fullWidthSpace + "LIST", "CPL",
       "MY" + fullWidthSpace + "LIST.CPL"},
      {"A\x81\x44" "B.CPL", "A\x81\x44" "B", "CPL", "A\x81\x44" "B.CPL"},  // full-width stop
      {"\x82 A", "\x82 A", "", "\x82 A"},       // a space after a lead byte is its second byte
      {"LIST \x82", "LIST\x82", "", "LIST\x82"},  // a lone lead byte at the end is kept
      {"\x82.CPL", "\x82", "CPL", "\x82.CPL"},  // the full stop is searched byte by byte
  };
  for (const Case& c : cases) {
    // Filled beforehand so that a part left unset shows up: a specification without an extension
    // must clear the old one, not keep it.
    std::string stem = "old";
    std::string extension = "old";
    std::string fileSpec = c.fileSpec;
    SplitFileSpec(stem, extension, fileSpec);
    EXPECT_EQ(stem, c.stem) << c.fileSpec;
    EXPECT_EQ(extension, c.extension) << c.fileSpec;
    EXPECT_EQ(fileSpec, c.specAfter) << c.fileSpec;
  }
}

}  // namespace
