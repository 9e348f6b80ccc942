// Figures for the directory search: "*.IFF" over a folder of 10,000 and
// 20,000 entries, in this process, against a plain readdir + stat pass over
// the same folder. Each repetition starts a fresh run, so the folder is
// listed again.
#include <dirent.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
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
    std::string name = d->d_name;
    if (name[0] == '.' || name.size() < 4 || name.compare(name.size() - 4, 4, ".iff") != 0) continue;
    struct stat st {};
    if (stat((folder + "/" + name).c_str(), &st) == 0) ++found;
  }
  closedir(dir);
  return 0;
}

template <typename Pass>
Measure Best(Pass pass, int expected) {
  Measure m;
  m.seconds = 1e30;
  for (int i = 0; i < 5; ++i) {
    int found = 0;
    const double start = Now();
    pass(found);
    const double s = Now() - start;
    if (s < m.seconds) m.seconds = s;
    if (found != expected) m.status = 1;
  }
  m.peakMiB = PeakMiB();
  return m;
}

}  // namespace

int main() {
  double previous = 0;
  for (int entries : {10000, 20000}) {
    const std::string folder = MakeScratch("search");
    const double nameBytes = MakeFolder(folder, entries);
    ::sync();  // the new entries written out before the timed passes
    const int expected = entries - entries / 4;
    if (chdir(folder.c_str()) != 0) return 1;
    const Measure search = Best([](int& found) { return SearchOnce(found); }, expected);
    const Measure baseline = Best([&](int& found) { return StatOnce(folder, found); }, expected);
    if (chdir("/") != 0) return 1;
    RemoveScratchFolder(folder);
    PrintRow("search *.IFF (x readdir)", std::to_string(entries) + " entries, 3/4 match", nameBytes, search,
             baseline, previous > 0 ? search.seconds / previous : 0);
    previous = search.seconds;
  }
  return 0;
}
