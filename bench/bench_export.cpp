// The exports against the reports of the same input: one KORU.DIF of a
// million records exported as JSON Lines and CSV against its folder listing,
// one record with a title of 200 MB as JSON Lines and as a page against the
// listing of it, and a drive of 19,531 folders x 50 records exported against
// its drive report. The "x ref" column is here the time over the report's.
#include <sys/stat.h>

#include <cstdio>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_kit.h"

namespace {

// Kanji and kana in Shift-JIS, as in the listing's benchmark.
const char* const kWords[] = {
    "\x8e\xca\x90\x5e", "\x8b\x9e\x93\x73", "\x97\xb7\x8d\x73", "\x82\xcc", "\x8b\x4c\x98\x5e",
    "\x81\x40",         "\x8f\x91\x8c\xc9", "\x83\x66\x81\x5b\x83\x5e", " 1998 ", "\t",
};

std::string Header(const std::string& title) {
  std::string d(25, '\x01');
  d += "\x02\x03";
  std::string t = title;
  t.resize(80, '\0');
  return d + t;
}

std::string BigDif(std::size_t records) {
  std::string dif = Header("\x91\xe5\x82\xab\x82\xc8\x83\x74\x83\x48\x83\x8b\x83\x5f");
  dif.reserve(records * 72 + 107);
  std::uint32_t seed = 12345;
  auto next = [&seed] { return seed = seed * 1103515245u + 12345u; };
  char name[32];
  for (std::size_t i = 0; i < records; ++i) {
    std::snprintf(name, sizeof name, "F%07zu\n", i);
    dif += name;
    dif += (i % 3 == 0) ? "JPG\n" : "TXT\n";
    const std::size_t words = 4 + (next() >> 16) % 14;
    for (std::size_t w = 0; w < words; ++w) dif += kWords[(next() >> 16) % 10];
    dif += '\n';
    dif.append("\x00\x10\x27\x00\x5a\x1c\x21\x00", 8);
    dif += static_cast<char>((next() >> 16) & 0xFF);
    dif += static_cast<char>(i % 10 == 9 ? 1 : 3 + (i & 1));
    dif.append("\x00\x00", 2);
  }
  return dif;
}

std::string FolderDif(int folder) {
  std::string d = Header("Folder " + std::to_string(folder) + " \x8E\x91\x97\xBF");
  char buf[128];
  for (int r = 1; r <= 50; ++r) {
    int n = std::snprintf(buf, sizeof buf, "FILE%04d\nTXT\nThe title of record %d in folder %d\t\x82\xA0\n", r, r,
                          folder);
    d.append(buf, static_cast<std::size_t>(n));
    d += "\x01\x02\x03\x04\x05\x06\x07\x08";
    d += static_cast<char>(r % 3 == 0 ? 0x61 : 0x01);
    d += static_cast<char>(r % 10 == 0 ? 1 : 3);
    d.append(2, '\0');
  }
  return d;
}

struct Drive {
  std::string root, tree;
  std::vector<std::string> difs;
};

// Five folders in each, down to level six: 19,531 folders.
void AddFolder(Drive& drive, const std::string& host, const std::string& name, int level) {
  if (level > 0) mkdir(host.c_str(), 0755);
  std::string record = name;
  record.resize(15, '\0');
  drive.tree += record + static_cast<char>(level);
  drive.difs.push_back(host + "/KORU.DIF");
  WriteBytes(drive.difs.back(), FolderDif(static_cast<int>(drive.difs.size())));
  if (level == 6) return;
  for (int i = 0; i < 5; ++i) {
    char upper[16], lower[16];
    std::snprintf(upper, sizeof upper, "DIR%05zu", drive.difs.size() + 1);
    std::snprintf(lower, sizeof lower, "dir%05zu", drive.difs.size() + 1);
    AddFolder(drive, host + "/" + lower, upper, level + 1);
  }
}

// Best of five, the two commands taking turns, each writing its output anew.
void Compare(const std::string& scenario, const std::string& input, double bytes,
             const std::vector<std::string>& exportArgs, const std::vector<std::string>& reportArgs,
             const std::string& dir, const std::map<std::string, std::string>& env, const std::string& report) {
  Measure exported, reported;
  exported.seconds = reported.seconds = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    std::remove(report.c_str());
    std::remove((dir + "/export.out").c_str());
    KeepBest(reported, RunMeasured(reportArgs, dir, env, 1));
    KeepBest(exported, RunMeasured(exportArgs, dir, env, 1, dir + "/export.out"));
  }
  PrintRow(scenario, input, bytes, exported, reported, 0);
}

// The export against the reference export, taking turns, both writing to
// a file; the two outputs compared.
void CompareToReference(const std::string& scenario, const std::string& input, double bytes,
                        const std::vector<std::string>& exportArgs, const std::string& reference,
                        const std::string& dir, const std::map<std::string, std::string>& env) {
  Measure exported, ref;
  exported.seconds = ref.seconds = 1e30;
  for (int round = 0; round < kRounds; ++round) {
    std::remove((dir + "/ref.out").c_str());
    std::remove((dir + "/export.out").c_str());
    KeepBest(ref, RunMeasured({reference}, dir, {}, 1, dir + "/ref.out"));
    KeepBest(exported, RunMeasured(exportArgs, dir, env, 1, dir + "/export.out"));
  }
  const bool same = SameBytes(dir + "/export.out", dir + "/ref.out");
  PrintRow(scenario, input, bytes, exported, ref, 0, same ? "same bytes" : "OUTPUTS DIFFER");
}

}  // namespace

int main(int argc, char** argv) {
  const std::string devazu = DevazuPath(argc, argv);
  const std::string reference = SiblingProgram(argv[0], "ref_export");
  {
    const std::string dir = MakeScratch("export");
    const std::string dif = dir + "/KORU.DIF";
    WriteBytes(dif, BigDif(1000000));
    const std::map<std::string, std::string> env = {{"DEVAZU_CONSOLE_CHARSET", "cp932"}};
    CompareToReference("export jsonl", "KORU.DIF, 1000k records", TotalBytes({dif}), {devazu, "--export=jsonl"},
                       reference, dir, env);
    Compare("export csv (x listing)", "KORU.DIF, 1000k records", TotalBytes({dif}), {devazu, "--export=csv"},
            {devazu}, dir, env, dir + "/DEVAZU.txt");
    RemoveScratchFolder(dir);
  }
  {
    // One record whose title is 200 MB without an LF of its own: the export
    // streams it, so its memory stays that of any export.
    const std::string dir = MakeScratch("export-long");
    const std::string dif = dir + "/KORU.DIF";
    {
      std::string bytes = BigDif(1);
      bytes += "LONG\nTXT\n";
      const std::size_t start = bytes.size();
      bytes.reserve(start + 200000000 + 100);
      for (std::size_t i = 0; bytes.size() - start < 200000000; ++i) bytes += kWords[i % 10];
      bytes += '\n';
      bytes.append("\x00\x10\x27\x00\x5a\x1c\x21\x00\x01\x03\x00\x00", 12);
      WriteBytes(dif, bytes);
    }
    const std::map<std::string, std::string> env = {{"DEVAZU_CONSOLE_CHARSET", "cp932"}};
    CompareToReference("export jsonl, 200 MB title", "one title without an LF of its own", TotalBytes({dif}),
                       {devazu, "--export=jsonl"}, reference, dir, env);
    // The page holds the title's start only.
    Compare("export html, 200 MB title", "one title without an LF of its own", TotalBytes({dif}),
            {devazu, "--export=html"}, {devazu}, dir, env, dir + "/DEVAZU.txt");
    RemoveScratchFolder(dir);
  }
  {
    const std::string base = MakeScratch("export-drive");
    Drive drive;
    drive.root = base + "/disk";
    mkdir(drive.root.c_str(), 0755);
    mkdir((base + "/tmp").c_str(), 0755);
    drive.tree = std::string(16, '\0');
    AddFolder(drive, drive.root, "ROOT", 0);
    WriteBytes(drive.root + "/KORUTREE.DAT", drive.tree);
    const std::map<std::string, std::string> env = {
        {"DEVAZU_DRIVE_C", drive.root}, {"DEVAZU_DRIVE_T", base + "/tmp"}, {"TMP", "T:\\"}};
    const std::string input = std::to_string(drive.difs.size()) + " folders x 50 records";
    for (const char* format : {"jsonl", "csv"}) {
      Compare(std::string("export ") + format + " /T= (x report)", input, TotalBytes(drive.difs),
              {devazu, std::string("--export=") + format, "/T=C"}, {devazu, "/T=C"}, base, env,
              drive.root + "/DEVAZU_T.txt");
    }
    RemoveScratchFolder(base);
  }
  return 0;
}
