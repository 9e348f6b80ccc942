// The folder listing over one large KORU.DIF: one million records with
// Shift-JIS titles, then twice as many, each against cat copying the same
// bytes.
#include <cstdio>
#include <cstdint>
#include <string>

#include "bench_kit.h"

namespace {

// Kanji and kana in Shift-JIS, picked from by a simple generator so that
// titles differ in length and content.
const char* const kWords[] = {
    "\x8e\xca\x90\x5e",          // 写真
    "\x8b\x9e\x93\x73",          // 京都
    "\x97\xb7\x8d\x73",          // 旅行
    "\x82\xcc",                  // の
    "\x8b\x4c\x98\x5e",          // 記録
    "\x81\x40",                  // full-width space
    "\x8f\x91\x8c\xc9",          // 書庫
    "\x83\x66\x81\x5b\x83\x5e",  // データ
    " 1998 ",
    "\t",
};

std::string MakeDif(std::size_t records) {
  std::string dif;
  dif.reserve(records * 72 + 107);
  dif.append(25, '\x01').append("\x00\x00", 2);
  std::string title = "\x91\xe5\x82\xab\x82\xc8\x83\x74\x83\x48\x83\x8b\x83\x5f";  // 大きなフォルダ
  title.resize(80, '\0');
  dif += title;
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  char name[32];
  for (std::size_t i = 0; i < records; ++i) {
    std::snprintf(name, sizeof name, "F%07zu", i);
    dif += name;
    dif += '\n';
    dif += (i % 3 == 0) ? "JPG" : "TXT";
    dif += '\n';
    const std::size_t words = 4 + (next() >> 16) % 14;
    for (std::size_t w = 0; w < words; ++w) dif += kWords[(next() >> 16) % 10];
    dif += '\n';
    dif.append("\x00\x10\x27\x00\x5a\x1c\x21\x00", 8);
    dif += static_cast<char>((next() >> 16) & 0xFF);
    dif += static_cast<char>(i % 10 == 9 ? 1 : 3 + (i & 1));  // one in ten not listed
    dif.append("\x00\x00", 2);
  }
  return dif;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string devazu = DevazuPath(argc, argv);
  const std::string reference = SiblingProgram(argv[0], "ref_listing");
  {
    // The program and the reference each in a folder of their own, over the
    // same bytes; one and two million records.
    struct Size {
      std::size_t records;
      std::string dir, refDir;
      Measure program, ref;
    };
    Size sizes[2] = {{1000000, "", "", {}, {}}, {2000000, "", "", {}, {}}};
    for (Size& s : sizes) {
      s.dir = MakeScratch("listing");
      s.refDir = MakeScratch("listing-ref");
      const std::string bytes = MakeDif(s.records);
      WriteBytes(s.dir + "/KORU.DIF", bytes);
      WriteBytes(s.refDir + "/KORU.DIF", bytes);
      s.program.seconds = s.ref.seconds = 1e30;
    }
    // Best of several runs taking turns, each writing its output anew (a
    // file emptied by its next writer costs the file system more than a
    // new one); the two sizes take turns too, so that the time at twice the
    // size is taken in the same moments as the time it is held to.
    for (int round = 0; round < kQuickRounds; ++round) {
      for (Size& s : sizes) {
        std::remove((s.dir + "/DEVAZU.txt").c_str());
        std::remove((s.refDir + "/DEVAZU.txt").c_str());
        KeepBest(s.program, RunMeasured({devazu}, s.dir, {{"DEVAZU_CONSOLE_CHARSET", "cp932"}}, 1));
        KeepBest(s.ref, RunMeasured({reference}, s.refDir, {}, 1));
      }
    }
    for (const Size& s : sizes) {
      const bool same = SameBytes(s.dir + "/DEVAZU.txt", s.refDir + "/DEVAZU.txt");
      const double ratio = &s == &sizes[1] ? MedianRatio(sizes[0].program, s.program) : 0;
      PrintRow("listing", "KORU.DIF, " + std::to_string(s.records / 1000) + "k records",
               TotalBytes({s.dir + "/KORU.DIF"}), s.program, s.ref, ratio,
               std::string(same ? "same bytes" : "OUTPUTS DIFFER") +
                   (&s == &sizes[1] ? "; " + ReferenceDoubling(sizes[0].ref, sizes[1].ref) : ""));
    }
    for (const Size& s : sizes) {
      RemoveScratchFolder(s.dir);
      RemoveScratchFolder(s.refDir);
    }
  }
  {
    // One record whose title is 200 MB without an LF of its own: the memory
    // stays that of any listing.
    const std::string dir = MakeScratch("listing-long");
    const std::string refDir = MakeScratch("listing-long-ref");
    const std::string dif = dir + "/KORU.DIF";
    {
      std::string bytes = MakeDif(1);
      bytes += "LONG\nTXT\n";
      const std::size_t start = bytes.size();
      bytes.reserve(start + 200000000 + 100);
      for (std::size_t i = 0; bytes.size() - start < 200000000; ++i) bytes += kWords[i % 10];
      bytes += '\n';
      bytes.append("\x00\x10\x27\x00\x5a\x1c\x21\x00\x01\x03\x00\x00", 12);
      WriteBytes(dif, bytes);
      WriteBytes(refDir + "/KORU.DIF", bytes);
    }
    Measure program, ref;
    program.seconds = ref.seconds = 1e30;
    for (int round = 0; round < 3; ++round) {
      std::remove((dir + "/DEVAZU.txt").c_str());
      std::remove((refDir + "/DEVAZU.txt").c_str());
      KeepBest(program, RunMeasured({devazu}, dir, {{"DEVAZU_CONSOLE_CHARSET", "cp932"}}, 1));
      KeepBest(ref, RunMeasured({reference}, refDir, {}, 1));
    }
    const bool same = SameBytes(dir + "/DEVAZU.txt", refDir + "/DEVAZU.txt");
    PrintRow("listing, 200 MB title", "one title without an LF of its own", TotalBytes({dif}), program, ref, 0,
             same ? "same bytes" : "OUTPUTS DIFFER");
    RemoveScratchFolder(dir);
    RemoveScratchFolder(refDir);
  }
  return 0;
}
