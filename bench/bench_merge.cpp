// The description merge over a large catalogue: KORU.DIF of 100,000 records
// and 500 description files whose names contain record names (each
// describing two records), against cat of the same files; then the same with
// twice the records, to see that time grows with the catalogue alone and
// memory not at all.
#include <cstdio>
#include <string>
#include <vector>

#include "bench_kit.h"

namespace {

constexpr int kDescriptions = 500;

std::string RecordName(int i) {
  char name[16];
  std::snprintf(name, sizeof name, "R%06d", i);
  return name;
}

// Lays out the folder; returns the files the merge reads.
std::vector<std::string> Generate(const std::string& folder, int records) {
  const int distinct = records / 2;  // every name is used by two records
  std::string dif;
  dif.reserve(static_cast<std::size_t>(records) * 48 + 107);
  dif.append(25, '\x11').append("\x01\x02").append("BENCH FOLDER");
  dif.resize(107, '\0');
  for (int i = 0; i < records; ++i) {
    dif += RecordName(i % distinct);
    dif += "\nTXT\ntitle of record ";
    dif += std::to_string(i);
    dif += '\n';
    dif.append("\x10\x20\x30\x40\x50\x60\x70\x80", 8);
    dif += static_cast<char>(0x01);
    dif += static_cast<char>(3 + i % 2);
    dif += static_cast<char>(0x00);
    dif += static_cast<char>(0x00);
  }
  std::vector<std::string> files{folder + "/KORU.DIF"};
  WriteFileBytes(files[0], dif);
  const int step = distinct / kDescriptions;
  for (int j = 0; j < kDescriptions; ++j) {
    const std::string path = folder + "/" + RecordName(j * step) + ".IFF";
    WriteFileBytes(path, "head line\r\ndescription number " + std::to_string(j) + "\r\n");
    files.push_back(path);
  }
  return files;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string devazu = DevazuPath(argc, argv);
  double firstSeconds = 0;
  for (int records : {100000, 200000}) {
    const std::string folder = MakeScratch("merge");
    const std::vector<std::string> files = Generate(folder, records);
    const double bytes = TotalBytes(files);
    // Best of several rounds, the two taking turns; cat writes a new file
    // each time, as the merge does (a file emptied by its next writer costs
    // the file system more than a new one).
    Measure baseline, merge;
    baseline.seconds = merge.seconds = 1e30;
    for (int round = 0; round < 5; ++round) {
      std::remove((folder + "/cat.out").c_str());
      KeepBest(baseline, CatBaseline(files, folder + "/cat.out", 1));
      KeepBest(merge, RunMeasured({devazu, "/IFF"}, folder, {}, 1));
    }
    const double ratio = firstSeconds > 0 ? merge.seconds / firstSeconds : 0;
    if (firstSeconds == 0) firstSeconds = merge.seconds;
    PrintRow("merge /IFF", std::to_string(records) + " records, 500 .IFF", bytes, merge, baseline, ratio);
    RemoveTree(folder);
  }
  return 0;
}
