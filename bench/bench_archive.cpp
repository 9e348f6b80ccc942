// The archive of 1,000 disks of 1,000 records each: --find of a word of
// three characters and of one character against `grep -F -c` over a flat
// UTF-8 file of the same names and titles; --archive-add of a drive of a
// million records against --export=jsonl /T= of it; the database's size
// against the catalogues'.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "bench_kit.h"

namespace {

// Kanji and kana in Shift-JIS, with their UTF-8 forms for the flat file.
struct Word {
  const char* sjis;
  const char* utf8;
};
const Word kWords[] = {
    {"\x8e\xca\x90\x5e", "写真"}, {"\x8b\x9e\x93\x73", "京都"}, {"\x97\xb7\x8d\x73", "旅行"},
    {"\x82\xcc", "の"},           {"\x8b\x4c\x98\x5e", "記録"}, {" ", " "},
    {"\x8f\x91\x8c\xc9", "書庫"}, {"\x83\x66\x81\x5b\x83\x5e", "データ"}, {" 1998 ", " 1998 "},
    {"Backup ", "Backup "},
};
// What the finds look for: three characters, in one record of 20,000; and
// one character, in one of 50,000.
const Word kRare3 = {"\x8b\x63\x8e\x96\x98\x5e", "議事録"};
const Word kRare1 = {"\x92\xdf", "鶴"};

std::string Header(const std::string& title) {
  std::string d(25, '\x01');
  d += "\x02\x03";
  std::string t = title;
  t.resize(80, '\0');
  return d + t;
}

// One catalogue of `records` records, numbered from `first`; its names and
// titles also go to `flat` as UTF-8, one record a line.
std::string Catalogue(std::size_t first, std::size_t records, std::string& flat) {
  std::string dif = Header("Disk");
  std::uint32_t seed = static_cast<std::uint32_t>(first * 2654435761u + 1);
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  char name[32];
  for (std::size_t i = first; i < first + records; ++i) {
    std::snprintf(name, sizeof name, "F%07zu", i);
    const char* ext = i % 3 == 0 ? "JPG" : "TXT";
    dif += std::string(name) + "\n" + ext + "\n";
    flat += std::string(name) + "." + ext + "\t";
    const std::size_t words = 3 + (next() >> 16) % 8;
    for (std::size_t w = 0; w < words; ++w) {
      const Word& word = kWords[(next() >> 16) % 10];
      dif += word.sjis;
      flat += word.utf8;
    }
    if (i % 20000 == 7) {
      dif += kRare3.sjis;
      flat += kRare3.utf8;
    }
    if (i % 50000 == 11) {
      dif += kRare1.sjis;
      flat += kRare1.utf8;
    }
    dif += '\n';
    flat += '\n';
    dif.append("\x00\x10\x27\x00\x5a\x1c\x21\x00", 8);
    dif += static_cast<char>((next() >> 16) & 0xFF);
    dif += static_cast<char>(3 + (i & 1));
    dif.append("\x00\x00", 2);
  }
  return dif;
}

double FileSize(const std::string& path) {
  struct stat st {};
  return stat(path.c_str(), &st) == 0 ? static_cast<double>(st.st_size) : 0;
}

// Both runs of each round in turn, the best kept.
void Compare(const std::string& scenario, const std::string& input, double bytes, const std::vector<std::string>& a,
             const std::vector<std::string>& b, const std::string& dir, const std::map<std::string, std::string>& env,
             int rounds, const std::string& note = "") {
  Measure program, reference;
  program.seconds = reference.seconds = 1e30;
  for (int round = 0; round < rounds; ++round) {
    KeepBest(reference, RunMeasured(b, dir, env, 1));
    KeepBest(program, RunMeasured(a, dir, env, 1));
  }
  PrintRow(scenario, input, bytes, program, reference, 0, note);
}

}  // namespace

int main(int argc, char** argv) {
  const std::string devazu = DevazuPath(argc, argv);
  constexpr std::size_t kDisks = 1000, kRecords = 1000;
  const std::string dir = MakeScratch("archive");
  const std::string database = dir + "/archive.sqlite3";
  const std::map<std::string, std::string> env = {{"DEVAZU_ARCHIVE", database}, {"DEVAZU_CONSOLE_CHARSET", "cp932"}};

  // A thousand disks, each a folder with one catalogued sub-folder, added one
  // by one.
  std::string flat;
  std::vector<std::string> difs;
  for (std::size_t d = 0; d < kDisks; ++d) {
    char label[32];
    std::snprintf(label, sizeof label, "DISK%04zu", d);
    const std::string disk = dir + "/" + label;
    mkdir(disk.c_str(), 0755);
    mkdir((disk + "/FILES").c_str(), 0755);
    difs.push_back(disk + "/FILES/KORU.DIF");
    WriteBytes(difs.back(), Catalogue(d * kRecords, kRecords, flat));
  }
  WriteBytes(dir + "/flat.txt", flat);
  flat.clear();
  Measure add;
  for (std::size_t d = 0; d < kDisks; ++d) {
    char label[32];
    std::snprintf(label, sizeof label, "DISK%04zu", d);
    const Measure one = RunMeasured({devazu, std::string("--archive-add=") + dir + "/" + label}, dir, env, 1);
    add.seconds += one.seconds;
    add.peakMiB = std::max(add.peakMiB, one.peakMiB);
    add.status = std::max(add.status, one.status);
  }
  const double catalogues = TotalBytes(difs);
  const std::string input = "1000 disks x 1000 records";
  Compare("find, 3 characters", input, catalogues, {devazu, std::string("--find=") + kRare3.sjis},
          {"grep", "-F", "-c", kRare3.utf8, dir + "/flat.txt"}, dir, env, kQuickRounds, "x ref: grep -F -c");
  Compare("find, 1 character", input, catalogues, {devazu, std::string("--find=") + kRare1.sjis},
          {"grep", "-F", "-c", kRare1.utf8, dir + "/flat.txt"}, dir, env, kQuickRounds, "x ref: grep -F -c");
  Compare("find, 3 ASCII letters", input, catalogues, {devazu, "--find=zq7"},
          {"grep", "-F", "-c", "zq7", dir + "/flat.txt"}, dir, env, kQuickRounds, "x ref: grep -F -c (no hit)");
  Measure list = RunMeasured({devazu, "--archive-list"}, dir, env, 3);
  PrintRow("archive-list", input, catalogues, list, list, 0, "ref: itself");
  char size[128];
  std::snprintf(size, sizeof size, "database %.0f MB = %.2f x the catalogues' %.0f MB; adds %.1f s in all",
                FileSize(database) / 1e6, FileSize(database) / catalogues, catalogues / 1e6, add.seconds);
  PrintRow("archive-add, 1000 disks", input, catalogues, add, add, 0, size);
  RemoveScratchFolder(dir);

  // One drive of a million records, its tree file naming 1000 folders.
  {
    const std::string base = MakeScratch("archive-drive");
    const std::string root = base + "/disk";
    mkdir(root.c_str(), 0755);
    mkdir((base + "/tmp").c_str(), 0755);
    std::string tree(16, '\0'), unused;
    std::vector<std::string> folders;
    for (std::size_t f = 0; f < 1000; ++f) {
      char name[16];
      std::snprintf(name, sizeof name, "DIR%04zu", f);
      mkdir((root + "/" + name).c_str(), 0755);
      std::string record = name;
      record.resize(15, '\0');
      tree += record + '\x01';
      folders.push_back(root + "/" + name + "/KORU.DIF");
      WriteBytes(folders.back(), Catalogue(f * 1000, 1000, unused));
      unused.clear();
    }
    WriteBytes(root + "/KORUTREE.DAT", tree);
    const std::string db = base + "/archive.sqlite3";
    const std::map<std::string, std::string> driveEnv = {{"DEVAZU_DRIVE_D", root},
                                                         {"DEVAZU_DRIVE_T", base + "/tmp"},
                                                         {"TMP", "T:\\"},
                                                         {"DEVAZU_ARCHIVE", db}};
    Measure added, exported;
    added.seconds = exported.seconds = 1e30;
    for (int round = 0; round < 3; ++round) {
      KeepBest(exported, RunMeasured({devazu, "--export=jsonl", "/T=D"}, base, driveEnv, 1, base + "/out.jsonl"));
      KeepBest(added, RunMeasured({devazu, "--archive-add=" + root, "--label=DRIVE"}, base, driveEnv, 1));
    }
    const double bytes = TotalBytes(folders);
    std::snprintf(size, sizeof size, "x ref: --export=jsonl /T=D; database %.2f x the catalogues",
                  FileSize(db) / bytes);
    PrintRow("archive-add, 1M records", "1000 folders x 1000 records", bytes, added, exported, 0, size);
    RemoveScratchFolder(base);
  }
  return 0;
}
