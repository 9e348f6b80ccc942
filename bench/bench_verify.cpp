// The verification against the reports of the same input, on copies that
// match their catalogues (every record's entry there, nothing more): a drive
// of 19,531 folders x 50 records against its drive report, and one folder
// of a million entries against its folder listing, for the memory. The
// "x ref" column is here the time over the report's.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench_kit.h"

namespace {

constexpr int kRecords = 50;

std::string Header(const std::string& title) {
  std::string d(25, '\x01');
  d += "\x02\x03";
  std::string t = title;
  t.resize(80, '\0');
  return d + t;
}

// An empty file.
void Touch(const std::string& path) {
  const int fd = ::open(path.c_str(), O_CREAT | O_WRONLY | O_TRUNC, 0644);
  if (fd >= 0) ::close(fd);
}

// A folder's catalogue of 50 records as the drive report's benchmark makes
// it, every tenth a folder record; the entries are made beside it, the
// host names in lower case.
std::string FolderDif(const std::string& host, int folder) {
  std::string d = Header("Folder " + std::to_string(folder) + " \x8E\x91\x97\xBF");
  char buf[128];
  for (int r = 1; r <= kRecords; ++r) {
    const bool isFolder = r % 10 == 0;
    int n = std::snprintf(buf, sizeof buf, "FILE%04d\nTXT\nThe title of record %d in folder %d\t\x82\xA0\n", r, r,
                          folder);
    d.append(buf, static_cast<std::size_t>(n));
    d += "\x01\x02\x03\x04\x05\x06\x07\x08";
    d += static_cast<char>(r % 3 == 0 ? 0x61 : 0x01);
    d += static_cast<char>(isFolder ? 1 : 3);
    d.append(2, '\0');
    std::snprintf(buf, sizeof buf, "/file%04d.txt", r);
    if (isFolder) {
      mkdir((host + buf).c_str(), 0755);
    } else {
      Touch(host + buf);
    }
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
  WriteBytes(drive.difs.back(), FolderDif(host, static_cast<int>(drive.difs.size())));
  if (level == 6) return;
  for (int i = 1; i <= 5; ++i) {
    char upper[16], lower[16];
    std::snprintf(upper, sizeof upper, "DIR%05zu", drive.difs.size() + 1);
    std::snprintf(lower, sizeof lower, "dir%05zu", drive.difs.size() + 1);
    AddFolder(drive, host + "/" + lower, upper, level + 1);
  }
}

// One folder of `count` files, each named by a record of its KORU.DIF.
std::string BigFolder(const std::string& base, std::size_t count) {
  const std::string folder = base + "/big";
  mkdir(folder.c_str(), 0755);
  std::string dif = Header("A folder of many files");
  dif.reserve(count * 48 + 107);
  char name[32];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "F%07zu", i);
    dif += name;
    dif += "\nDAT\nThe title of a file\n";
    dif.append("\x00\x10\x27\x00\x5a\x1c\x21\x00", 8);
    dif.append("\x01\x03\x00\x00", 4);
    Touch(folder + "/" + name + ".DAT");
  }
  WriteBytes(folder + "/KORU.DIF", dif);
  return folder;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string devazu = DevazuPath(argc, argv);
  bool ok = true;
  {
    const std::string base = MakeScratch("verify");
    Drive drive;
    drive.root = base + "/disk";
    mkdir(drive.root.c_str(), 0755);
    drive.tree = std::string(16, '\0');
    AddFolder(drive, drive.root, "ROOT", 0);
    WriteBytes(drive.root + "/KORUTREE.DAT", drive.tree);
    mkdir((base + "/tmp").c_str(), 0755);
    const std::map<std::string, std::string> env = {
        {"DEVAZU_DRIVE_C", drive.root}, {"DEVAZU_DRIVE_T", base + "/tmp"}, {"TMP", "T:\\"}};
    Measure program, report;
    program.seconds = report.seconds = 1e30;
    for (int round = 0; round < kRounds; ++round) {
      KeepBest(program, RunMeasured({devazu, "--verify", "/T=C"}, base, env, 1, base + "/differences"));
      KeepBest(report, RunMeasured({devazu, "/T=C"}, base, env, 1));
    }
    // The copy matches: no difference, status 0.
    const bool matches = program.status == 0 && ReadBytesOf(base + "/differences").empty();
    ok = ok && matches;
    PrintRow("verify /T= (x report)", std::to_string(drive.difs.size()) + " folders x 50 entries",
             TotalBytes(drive.difs), program, report, 0,
             std::string(matches ? "no difference" : "DIFFERENCES FOUND") + "; limit 1.30 x report");
    RemoveScratchFolder(base);
  }
  {
    const std::string base = MakeScratch("verify");
    const std::string folder = BigFolder(base, 1000000);
    Measure program, listing;
    program.seconds = listing.seconds = 1e30;
    for (int round = 0; round < 3; ++round) {
      KeepBest(program, RunMeasured({devazu, "--verify"}, folder, {}, 1, base + "/differences"));
      KeepBest(listing, RunMeasured({devazu}, folder, {}, 1));
    }
    const bool matches = program.status == 0 && ReadBytesOf(base + "/differences").empty();
    ok = ok && matches && program.peakMiB <= 64;
    PrintRow("verify (x listing)", "one folder, 1000k entries", TotalBytes({folder + "/KORU.DIF"}), program,
             listing, 0, std::string(matches ? "no difference" : "DIFFERENCES FOUND") + "; limit 64 MiB");
    RemoveScratchFolder(base);
  }
  return ok ? 0 : 1;
}
