// The whole-drive report over a large generated drive: folders nested up to
// six levels, each with a KORU.DIF of 50 records, tree names upper-case and
// host folders lower-case. Compared with cat of all the KORU.DIF files, and
// run again with twice the folders.
#include <sys/stat.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_kit.h"

namespace {

constexpr int kDepth = 6;
constexpr int kFanOut = 5;
constexpr int kRecords = 50;

struct Drive {
  std::string root;
  std::vector<std::string> difs;
  std::string tree;
  int folders = 0;
};

std::string TreeRecord(const std::string& name, int level) {
  std::string r = name;
  r.resize(15, '\0');
  r += static_cast<char>(level);
  return r;
}

std::string DifBytes(int folder) {
  std::string d(25, '\x01');
  d += "\x02\x03";
  std::string title = "Folder " + std::to_string(folder) + " \x8E\x91\x97\xBF";  // kanji
  title.resize(80, '\0');
  d += title;
  char buf[128];
  for (int r = 1; r <= kRecords; ++r) {
    int n = std::snprintf(buf, sizeof buf, "FILE%04d\nTXT\nThe title of record %d in folder %d\t\x82\xA0\n", r,
                          r, folder);
    d.append(buf, static_cast<std::size_t>(n));
    d += "\x01\x02\x03\x04\x05\x06\x07\x08";
    d += static_cast<char>(r % 3 == 0 ? 0x61 : 0x01);
    d += static_cast<char>(r % 10 == 0 ? 1 : 3);
    d.append(2, '\0');
  }
  return d;
}

void AddFolder(Drive& drive, const std::string& hostPath, const std::string& name, int level,
               int fanOut) {
  ++drive.folders;
  if (level > 0) mkdir(hostPath.c_str(), 0755);
  drive.tree += TreeRecord(name, level);
  const std::string dif = hostPath + "/KORU.DIF";
  WriteBytes(dif, DifBytes(drive.folders));
  drive.difs.push_back(dif);
  if (level == kDepth) return;
  for (int i = 1; i <= fanOut; ++i) {
    char upper[16], lower[16];
    std::snprintf(upper, sizeof upper, "DIR%05d", drive.folders + 1);
    std::snprintf(lower, sizeof lower, "dir%05d", drive.folders + 1);
    AddFolder(drive, hostPath + "/" + lower, upper, level + 1, kFanOut);
  }
}

// The root holds `topLevel` folders; every folder below holds five, down to
// level six.
Drive MakeDrive(const std::string& base, int topLevel) {
  Drive drive;
  drive.root = base + "/disk";
  mkdir(drive.root.c_str(), 0755);
  drive.tree = std::string(16, '\0');
  AddFolder(drive, drive.root, "ROOT", 0, topLevel);
  WriteBytes(drive.root + "/KORUTREE.DAT", drive.tree);
  mkdir((base + "/tmp").c_str(), 0755);
  return drive;
}

Measure RunReport(const std::string& devazu, const std::string& base, const Drive& drive) {
  return RunMeasured({devazu, "/T=C"}, base,
                     {{"DEVAZU_DRIVE_C", drive.root}, {"DEVAZU_DRIVE_T", base + "/tmp"}, {"TMP", "T:\\"}}, 1);
}

}  // namespace

// The root alone shows the memory the run needs apart from the folders; then
// 5 and 10 folders in the root. The reference (ref_drive) writes the same
// report beside the drive, and the two take turns, best of nine each: on a
// shared machine three runs of each were often not enough to find a quiet
// moment for both.
int main(int argc, char** argv) {
  const std::string devazu = DevazuPath(argc, argv);
  const std::string reference = SiblingProgram(argv[0], "ref_drive");
  // The drives take turns with each other as well, so that the time at
  // twice the size is taken in the same moments as the time it is held to.
  struct Size {
    std::string base;
    Drive drive;
    Measure program, ref;
  };
  Size sizes[3];
  const int topLevels[3] = {0, 5, 10};
  for (int k = 0; k < 3; ++k) {
    sizes[k].base = MakeScratch("drive");
    sizes[k].drive = MakeDrive(sizes[k].base, topLevels[k]);
    sizes[k].program.seconds = sizes[k].ref.seconds = 1e30;
  }
  for (int round = 0; round < kRounds; ++round) {
    for (Size& s : sizes) {
      std::remove((s.drive.root + "/DEVAZU_T.txt").c_str());
      std::remove((s.base + "/ref_T.txt").c_str());
      KeepBest(s.program, RunReport(devazu, s.base, s.drive));
      KeepBest(s.ref, RunMeasured({reference, s.drive.root, s.base + "/ref_T.txt"}, s.base, {}, 1));
    }
  }
  bool ok = true;
  for (int k = 0; k < 3; ++k) {
    const Size& s = sizes[k];
    const bool same = SameBytes(s.drive.root + "/DEVAZU_T.txt", s.base + "/ref_T.txt");
    ok = ok && s.program.status == 0;
    const double ratio = k == 2 ? MedianRatio(sizes[1].program, s.program) : 0;
    PrintRow("drive report /T=",
             std::to_string(s.drive.folders) + " folders x " + std::to_string(kRecords) + " records",
             TotalBytes(s.drive.difs), s.program, s.ref, ratio,
             std::string(same ? "same bytes" : "OUTPUTS DIFFER") +
                 (k == 2 ? "; " + ReferenceDoubling(sizes[1].ref, sizes[2].ref) : ""));
  }
  for (const Size& s : sizes) RemoveScratchFolder(s.base);
  return ok ? 0 : 1;
}
