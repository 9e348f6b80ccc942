// The description merge over a large catalogue: KORU.DIF of 100,000 records
// and 500 description files whose names contain record names (each
// describing two records), against the reference merge (ref_merge: the
// unavoidable I/O and one hash look-up per record) in a copy of the same
// folder, the two taking turns; then twice the records. Then names longer
// than 8 bytes against 500 and against 16,000 description files, to see
// that the matching costs no more per record with many files.
#include <cstdio>
#include <string>
#include <vector>

#include "bench_kit.h"

namespace {

std::string RecordName(int i, bool longNames) {
  char name[32];
  std::snprintf(name, sizeof name, longNames ? "RECORD_%07d" : "R%06d", i);
  return name;
}

// Lays out the folder; returns the files the merge reads.
// With `longTitles`, the first two records' titles have that many bytes.
std::vector<std::string> Generate(const std::string& folder, int records, int descriptions, bool longNames,
                                  std::size_t longTitles = 0) {
  const int distinct = records / 2;  // every name is used by two records
  std::string dif;
  dif.reserve(static_cast<std::size_t>(records) * 48 + 107);
  dif.append(25, '\x11').append("\x01\x02").append("BENCH FOLDER");
  dif.resize(107, '\0');
  for (int i = 0; i < records; ++i) {
    dif += RecordName(i % distinct, longNames);
    dif += "\nTXT\ntitle of record ";
    dif += std::to_string(i);
    if (i < 2) dif.append(longTitles, static_cast<char>('a' + i));
    dif += '\n';
    dif.append("\x10\x20\x30\x40\x50\x60\x70\x80", 8);
    dif += static_cast<char>(0x01);
    dif += static_cast<char>(3 + i % 2);
    dif += static_cast<char>(0x00);
    dif += static_cast<char>(0x00);
  }
  std::vector<std::string> files{folder + "/KORU.DIF"};
  WriteBytes(files[0], dif);
  const int step = distinct / descriptions;
  for (int j = 0; j < descriptions; ++j) {
    const std::string path = folder + "/" + RecordName(j * step, longNames) + ".IFF";
    WriteBytes(path, "head line\r\ndescription number " + std::to_string(j) + "\r\n");
    files.push_back(path);
  }
  return files;
}

struct Run {
  Measure cat;  // cat of the description files the scenario reads beyond another's
  Measure merge, ref;
  double bytes = 0;
  bool same = false;
};

// Scenarios measured together: each laid out in its own folders, then all
// of them taking turns, nine times, so that a scenario held to
// another is timed in the same moments.
struct Scenario {
  int records, descriptions;
  bool longNames;
  std::size_t longTitles = 0;
  // How many of its description files `cat` reads in the same turns: those
  // it has beyond a scenario it is held to.
  int catExtra = 0;
};

std::vector<Run> Measured(const std::string& devazu, const std::string& reference,
                          const std::vector<Scenario>& scenarios) {
  std::vector<std::string> folders, refFolders;
  std::vector<std::vector<std::string>> extra(scenarios.size());
  const std::string catFolder = MakeScratch("merge-cat");
  std::vector<Run> runs(scenarios.size());
  for (std::size_t k = 0; k < scenarios.size(); ++k) {
    const Scenario& s = scenarios[k];
    folders.push_back(MakeScratch("merge"));
    refFolders.push_back(MakeScratch("merge-ref"));
    const std::vector<std::string> files = Generate(folders[k], s.records, s.descriptions, s.longNames, s.longTitles);
    runs[k].bytes = TotalBytes(files);
    // Not the catalogue, which every scenario reads.
    extra[k].assign(files.begin() + 1, files.begin() + 1 + s.catExtra);
    Generate(refFolders[k], s.records, s.descriptions, s.longNames, s.longTitles);
    runs[k].merge.seconds = runs[k].ref.seconds = runs[k].cat.seconds = 1e30;
  }
  for (int round = 0; round < kRounds; ++round) {
    for (std::size_t k = 0; k < scenarios.size(); ++k) {
      KeepBest(runs[k].ref, RunMeasured({reference}, refFolders[k], {}, 1));
      KeepBest(runs[k].merge, RunMeasured({devazu, "/IFF"}, folders[k], {}, 1));
      if (!extra[k].empty()) KeepBest(runs[k].cat, CatBaseline(extra[k], catFolder + "/cat.out", 1));
    }
  }
  RemoveScratchFolder(catFolder);
  for (std::size_t k = 0; k < scenarios.size(); ++k) {
    runs[k].same = SameBytes(folders[k] + "/KORU.DIF", refFolders[k] + "/KORU.DIF");
    RemoveScratchFolder(folders[k]);
    RemoveScratchFolder(refFolders[k]);
  }
  return runs;
}

std::string Note(const Run& run) { return run.same ? "same bytes" : "OUTPUTS DIFFER"; }

}  // namespace

int main(int argc, char** argv) {
  const std::string devazu = DevazuPath(argc, argv);
  const std::string reference = SiblingProgram(argv[0], "ref_merge");
  const std::vector<Run> sizes = Measured(devazu, reference, {{100000, 500, false}, {200000, 500, false}});
  const Run& one = sizes[0];
  const Run& two = sizes[1];
  PrintRow("merge /IFF", "100000 records, 500 .IFF", one.bytes, one.merge, one.ref, 0, Note(one));
  PrintRow("merge /IFF", "200000 records, 500 .IFF", two.bytes, two.merge, two.ref,
           MedianRatio(one.merge, two.merge), Note(two) + "; " + ReferenceDoubling(one.ref, two.ref));
  // The extra reading of 16,000 description files over 500 is timed by cat
  // in the same turns as the merges it is held to.
  const std::vector<Run> files =
      Measured(devazu, reference, {{200000, 500, true}, {200000, 16000, true, 0, 16000 - 500}});
  const Run& few = files[0];
  const Run& many = files[1];
  PrintRow("merge /IFF, long names", "200000 records, 500 .IFF", few.bytes, few.merge, few.ref, 0, Note(few));
  // Both taken turn by turn, as a doubling is: the turn's time with 16,000
  // over its time with 500, and twice that time plus the turn's `cat` over
  // it; the median of each over the turns.
  Measure limit;
  for (std::size_t r = 0; r < few.merge.rounds.size() && r < many.cat.rounds.size(); ++r) {
    limit.rounds.push_back(2 * few.merge.rounds[r] + many.cat.rounds[r]);
  }
  char note[128];
  std::snprintf(note, sizeof note, "%s; x 500 .IFF %.2f, limit %.2f", Note(many).c_str(),
                MedianRatio(few.merge, many.merge), MedianRatio(few.merge, limit));
  PrintRow("merge /IFF, long names", "200000 records, 16000 .IFF", many.bytes, many.merge, many.ref, 0, note);
  // Two titles of 100 MB without an LF of their own, one described anew and
  // one copied through: the memory stays that of any merge.
  const Run titles = Measured(devazu, reference, {{1000, 5, false, 100000000}})[0];
  PrintRow("merge /IFF, 100 MB titles", "1000 records, 5 .IFF", titles.bytes, titles.merge, titles.ref, 0,
           Note(titles));
  return 0;
}
