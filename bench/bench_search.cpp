// Figures for the directory search: "*.IFF" over a folder of 10,000 and
// 20,000 entries, in this process, against a plain readdir + stat pass over
// the same folder. Each repetition starts a fresh run, so the folder is
// listed again.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "bench_kit.h"
#include "dos/platform.h"
#include "dos/search.h"

namespace {

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double PeakMiB() {
  struct rusage ru {};
  getrusage(RUSAGE_SELF, &ru);
  return ru.ru_maxrss / 1024.0;
}

// Three of every four entries are description files.
double MakeFolder(const std::string& folder, int entries) {
  double nameBytes = 0;
  for (int i = 0; i < entries; ++i) {
    std::string name = "description_" + std::to_string(i) + (i % 4 == 3 ? ".txt" : ".iff");
    WriteBytes(folder + "/" + name, "x");
    nameBytes += static_cast<double>(name.size());
  }
  return nameBytes;
}

int SearchOnce(int& found) {
  dos::Host().Reset();
  std::string name;
  found = 0;
  for (std::int16_t r = FindFirstEntry("*.IFF", name); r == 0; r = FindNextEntry(name)) ++found;
  RestoreTransferArea();
  return 0;
}

int StatOnce(const std::string& folder, int& found) {
  found = 0;
  DIR* dir = opendir(folder.c_str());
  if (!dir) return 1;
  while (struct dirent* d = readdir(dir)) {
    const std::size_t n = std::strlen(d->d_name);
    if (d->d_name[0] == '.' || n < 4 || std::memcmp(d->d_name + n - 4, ".iff", 4) != 0) continue;
    struct stat st {};
    if (fstatat(dirfd(dir), d->d_name, &st, 0) == 0) ++found;
  }
  closedir(dir);
  return 0;
}

// One timed pass; its status 1 when it found other than `expected`.
template <typename Pass>
Measure Once(Pass pass, int expected) {
  Measure m;
  int found = 0;
  const double start = Now();
  pass(found);
  m.seconds = Now() - start;
  m.status = found != expected ? 1 : 0;
  m.peakMiB = PeakMiB();
  return m;
}

}  // namespace

int main() {
  // Both folders made first; then the searches and passes over both take
  // turns, so that the time at twice the size is taken in the same moments
  // as the time it is held to.
  const int sizes[2] = {10000, 20000};
  std::string folders[2];
  double nameBytes[2];
  Measure search[2], baseline[2];
  for (int k = 0; k < 2; ++k) {
    folders[k] = MakeScratch("search");
    nameBytes[k] = MakeFolder(folders[k], sizes[k]);
    search[k].seconds = baseline[k].seconds = 1e30;
  }
  ::sync();  // the new entries written out before the timed passes
  for (int round = 0; round < kQuickRounds; ++round) {
    for (int k = 0; k < 2; ++k) {
      const int expected = sizes[k] - sizes[k] / 4;
      if (chdir(folders[k].c_str()) != 0) return 1;
      const Measure one = Once([](int& found) { return SearchOnce(found); }, expected);
      const Measure other = Once([&](int& found) { return StatOnce(folders[k], found); }, expected);
      // A pass that found other than expected marks its row.
      const int searchStatus = search[k].status | one.status, baselineStatus = baseline[k].status | other.status;
      KeepBest(search[k], one);
      KeepBest(baseline[k], other);
      search[k].status = searchStatus;
      baseline[k].status = baselineStatus;
    }
  }
  if (chdir("/") != 0) return 1;
  for (int k = 0; k < 2; ++k) {
    RemoveScratchFolder(folders[k]);
    PrintRow("search *.IFF (x readdir)", std::to_string(sizes[k]) + " entries, 3/4 match", nameBytes[k], search[k],
             baseline[k], k == 1 ? MedianRatio(search[0], search[1]) : 0,
             k == 1 ? ReferenceDoubling(baseline[0], baseline[1]) : "");
  }
  return 0;
}
