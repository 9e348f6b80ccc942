// The catalogue check over a big list: entries spelled in upper case that
// point into one host folder of lower-case files, half of them missing.
// Measured against a plain program that opens each listed file once by its
// exact host name, and at twice the size.
#include <sys/stat.h>

#include <cstdio>
#include <fstream>
#include <string>

#include "bench_kit.h"

namespace {

struct Scenario {
  std::string folder;
  std::string list;   // the catalogue list
  std::string names;  // the host paths for the baseline, one per line
  long entries = 0;
};

std::string Name(long i) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%07ld", i);
  return buf;
}

// `entries` list entries; every even one has its file.
Scenario Make(long entries) {
  Scenario s;
  s.entries = entries;
  s.folder = MakeScratch("check");
  const std::string data = s.folder + "/data";
  mkdir(data.c_str(), 0755);
  std::string list(25, '\0');
  list += std::string(2, '\0');
  std::string title = "Bench list";
  title.resize(60, '\0');
  list += title;
  std::string names;
  for (long i = 0; i < entries; ++i) {
    const std::string n = Name(i);
    list += "A:\n";
    list += "unused\n";
    list += "\\DATA\\\n";
    list += "FILE" + n + ".TXT\n";
    list += "unused\n";
    list += "note " + n + "\n";
    list += "0123456789";
    const std::string host = data + "/file" + n + ".txt";
    names += host + "\n";
    if (i % 2 == 0) WriteBytes(host, "x");
  }
  s.list = s.folder + "/list.cpl";
  s.names = s.folder + "/names.txt";
  WriteBytes(s.list, list);
  WriteBytes(s.names, names);
  return s;
}

// Lines of the report the check left: 3 header lines and 3 per missing file.
long ReportLines(const std::string& folder) {
  std::ifstream in(folder + "/LIST.eck", std::ios::binary);
  long lines = 0;
  for (std::string line; std::getline(in, line);) ++lines;
  return lines;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string devazu = DevazuPath(argc, argv);
  const std::string reference = SiblingProgram(argv[0], "ref_check");

  Measure program[2], ref[2];
  bool same[2] = {};
  double bytes[2] = {};
  const long sizes[2] = {100000, 200000};
  // Both sizes take turns with each other as well, so that the time at
  // twice the size is taken in the same moments as the time it is held to.
  Scenario scenarios[2] = {Make(sizes[0]), Make(sizes[1])};
  for (int k = 0; k < 2; ++k) program[k].seconds = ref[k].seconds = 1e30;
  for (int round = 0; round < kQuickRounds; ++round) {
    for (int k = 0; k < 2; ++k) {
      const Scenario& s = scenarios[k];
      KeepBest(program[k], RunMeasured({devazu, "/CHK=LIST"}, s.folder, {{"DEVAZU_DRIVE_A", s.folder}}, 1));
      KeepBest(ref[k], RunMeasured({reference, s.list, "LIST.CPL", s.folder, s.folder + "/ref.eck"}, s.folder, {}, 1));
    }
  }
  for (int k = 0; k < 2; ++k) {
    const Scenario& s = scenarios[k];
    same[k] = SameBytes(s.folder + "/LIST.eck", s.folder + "/ref.eck");
    bytes[k] = TotalBytes({s.list});
    const long lines = ReportLines(s.folder);
    if (lines != 3 + 3 * (s.entries / 2)) {
      std::fprintf(stderr, "bench_check: the report holds %ld lines, expected %ld\n", lines,
                   3 + 3 * (s.entries / 2));
      program[k].status = 1;
    }
    RemoveScratchFolder(s.folder);
  }
  PrintRow("check", "100000 entries, 50000 files", bytes[0], program[0], ref[0],
           MedianRatio(program[0], program[1]),
           std::string(same[0] ? "same bytes" : "OUTPUTS DIFFER") + "; " + ReferenceDoubling(ref[0], ref[1]));
  PrintRow("check", "200000 entries, 100000 files", bytes[1], program[1], ref[1], 0,
           same[1] ? "same bytes" : "OUTPUTS DIFFER");
  return 0;
}
