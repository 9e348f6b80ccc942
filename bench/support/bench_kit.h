// Measuring kit shared by the benchmark scenarios: runs the program (or any
// command) as a child, takes its wall time and peak memory, and prints the
// rows of the one table `make bench` shows.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "testkit/scratch.h"

// How many times each scenario's runs take turns; the table shows the
// median of the turns. On a shared machine a run is now and then slowed by
// others, a run twice as long more often: the median of enough turns is
// not moved by a few slow ones.
constexpr int kRounds = 9;
// Scenarios whose round takes well under a second take more: their
// medians, and so their doublings, then vary less from run to run.
constexpr int kQuickRounds = 21;

struct Measure {
  double seconds = 0;   // best wall time over the repetitions (the table shows the median of `rounds`)
  double peakMiB = 0;   // peak resident memory of the child
  int status = 0;       // exit status of the last repetition
  std::vector<double> rounds;  // the wall time of each repetition, in turn
};

// Runs argv[0] with its arguments in `cwd`, with `env` added to this
// process's environment, standard output and error to /dev/null (or to
// `stdoutFile`). Best of `repeat` runs, each after the disk is synced.
Measure RunMeasured(const std::vector<std::string>& argv, const std::string& cwd,
                    const std::map<std::string, std::string>& env = {}, int repeat = 3,
                    const std::string& stdoutFile = "");

// Folds one more run into `best`: the shorter time, the larger peak memory,
// the last status.
void KeepBest(Measure& best, const Measure& run);

// `cat` of the input files into `outFile`, measured like RunMeasured.
Measure CatBaseline(const std::vector<std::string>& inputs, const std::string& outFile, int repeat = 3);

// The program under test: the first argument of the benchmark, else
// build-bench/devazu.
std::string DevazuPath(int argc, char** argv);

// A fresh scratch folder for generated inputs (removed by
// RemoveScratchFolder). Files are written and read with the test kit's
// WriteBytes and ReadBytesOf.
std::string MakeScratch(const std::string& tag);

// Total size in bytes of the given files.
double TotalBytes(const std::vector<std::string>& files);

// One row of the table: scenario, input description, bytes read, the
// program's measure, the reference's (a program of the same kind written
// only to be fast, or a plain baseline), the time ratio when the input
// doubles (0 when not measured) and a note (whether the outputs were the
// same bytes). The times are the medians of the turns, the ratio to the
// reference the median of the turns' ratios. Prints the table header first
// time.
void PrintRow(const std::string& scenario, const std::string& input, double bytes,
              const Measure& program, const Measure& baseline, double doublingRatio,
              const std::string& note = "");

// How much longer the runs of `other` took than those of `base`, as for a
// doubling (twice the input over the input): the median, over the rounds,
// of the one round's time over the other's. The two take turns, so each
// round's pair is timed in the same moments; a machine that is slower for
// a while slows both alike.
double MedianRatio(const Measure& base, const Measure& other);
// The reference's own doubling, for the note of a row that shows the
// program's: how much of the growth the machine itself adds.
std::string ReferenceDoubling(const Measure& once, const Measure& twice);

// A program built beside the running benchmark (the reference programs).
std::string SiblingProgram(const char* argv0, const std::string& name);
// True when the two files hold the same bytes.
bool SameBytes(const std::string& a, const std::string& b);

