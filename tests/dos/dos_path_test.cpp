#include "dos/dos_path.h"

#include <gtest/gtest.h>

#include "dos/platform.h"

namespace {

using Parts = std::vector<std::string>;

TEST(DosPath, TakesDriveRootAndComponentsApart) {
  struct Case {
    std::string text;
    char drive;
    bool fromRoot;
    Parts components;
  } cases[] = {
      {"C:\\DOC\\MEMO.TXT", 'C', true, {"DOC", "MEMO.TXT"}},
      {"c:memo.txt", 'C', false, {"memo.txt"}},
      {"C:", 'C', false, {}},
      {"C:\\", 'C', true, {""}},
      {"\\X", 0, true, {"X"}},
      {"a/b\\c", 0, false, {"a", "b", "c"}},
      {"C:\\\\MEMO\\", 'C', true, {"", "MEMO", ""}},
      {"..\\LIST.CPL", 0, false, {"..", "LIST.CPL"}},
      // 0x95 0x5C is one character: its 0x5C separates nothing.
      {"\x95\x5C\\A", 0, false, {"\x95\x5C", "A"}},
      {"D\x95\x5C", 0, false, {"D\x95\x5C"}},
      {"1:X", 0, false, {"1:X"}},
      // An LF is a byte of a name like any other.
      {"\nA.IFF", 0, false, {"\nA.IFF"}},
      {"\n:\\KORUTREE.DAT", 0, false, {"\n:", "KORUTREE.DAT"}},
  };
  for (const auto& c : cases) {
    dos::DosPath p;
    ASSERT_EQ(dos::ParseDosPath(c.text, p), 0) << c.text;
    EXPECT_EQ(p.drive, c.drive) << c.text;
    EXPECT_EQ(p.fromRoot, c.fromRoot) << c.text;
    EXPECT_EQ(p.components, c.components) << c.text;
    EXPECT_FALSE(p.inHostTemp) << c.text;
  }
}

// Only a path made as one lies in the host's temporary folder; its text
// names no drive there, and its empty text is the folder itself.
TEST(DosPath, TheHostTemporaryFolderIsAKindOfPath) {
  dos::DosPath p;
  ASSERT_EQ(dos::ParseDosPath(dos::Path::InHostTemp() + "treedata.kvd", p), 0);
  EXPECT_TRUE(p.inHostTemp);
  EXPECT_EQ(p.components, Parts{"treedata.kvd"});
  ASSERT_EQ(dos::ParseDosPath(dos::Path::InHostTemp("C:X"), p), 0);
  EXPECT_EQ(p.drive, 0);
  EXPECT_EQ(p.components, Parts{"C:X"});
  ASSERT_EQ(dos::ParseDosPath(dos::Path::InHostTemp(), p), 0);
  EXPECT_TRUE(p.components.empty());
  EXPECT_NE(dos::Path::InHostTemp("A"), dos::Path("A"));
}

// One DosPath parsed again and again, as the host does, holds each path's
// own components: none of a longer one before it is left.
TEST(DosPath, ParsedAgainHoldsOnlyTheNewPath) {
  dos::DosPath p;
  const struct {
    std::string text;
    Parts components;
  } steps[] = {
      {"C:\\ALPHA_LONG_FOLDER_NAME\\B\\C\\D.TXT", {"ALPHA_LONG_FOLDER_NAME", "B", "C", "D.TXT"}},
      {"C:\\X\\Y", {"X", "Y"}},
      {"C:\\", {""}},
      {"C:\\\x95\x5C\x95\x5C\x95\x5C\x95\x5C\\FILE0001.TXT", {"\x95\x5C\x95\x5C\x95\x5C\x95\x5C", "FILE0001.TXT"}},
      {"C:", {}},
      {"abcdefgh/ijklmnop\\qrstuvwx", {"abcdefgh", "ijklmnop", "qrstuvwx"}},
  };
  for (const auto& step : steps) {
    ASSERT_EQ(dos::ParseDosPath(step.text, p), 0) << step.text;
    EXPECT_EQ(p.components, step.components) << step.text;
  }
  // The last step left three components, so the empty list below shows that a refused text clears
  // them too.
  EXPECT_EQ(dos::ParseDosPath("", p), dos::kBadName);
  EXPECT_TRUE(p.components.empty());
}

TEST(DosPath, EmptyOrNulIsABadName) {
  dos::DosPath p;
  EXPECT_EQ(dos::ParseDosPath("", p), dos::kBadName);
  // The length is passed because a string built from the bare literal would stop at the NUL and
  // hold just "A".
  EXPECT_EQ(dos::ParseDosPath(std::string("A\0B", 3), p), dos::kBadName);
  EXPECT_EQ(dos::ParseDosPath(std::string("\x95\0", 2), p), dos::kBadName);
}

}  // namespace
