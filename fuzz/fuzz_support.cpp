#include "fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>

#include "runtime/runtime.h"
#include "testkit/fault_platform.h"

namespace {

void RemoveFolder() {
  std::error_code ec;
  std::filesystem::remove_all(FuzzFolder(), ec);
}

}  // namespace

const std::string& FuzzFolder() {
  static const std::string folder = [] {
    const char* base = std::getenv("TMPDIR");
    std::string tmpl = std::string(base && *base ? base : "/tmp") + "/devazu-fuzz-XXXXXX";
    if (!mkdtemp(tmpl.data())) std::abort();
    // Drive C is the scratch folder and no other drive is mapped, so that
    // nothing a fuzzed path names lies outside it.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      unsetenv((std::string("DEVAZU_DRIVE_") + letter).c_str());
    }
    setenv("DEVAZU_DRIVE_C", tmpl.c_str(), 1);
    if (chdir(tmpl.c_str()) != 0) std::abort();
    return tmpl;
  }();
  static const bool cleanup = std::atexit(RemoveFolder) == 0;
  (void)cleanup;
  return folder;
}

void FuzzWrite(const std::string& name, const std::string& bytes) {
  std::ofstream out(FuzzFolder() + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string FuzzRead(const std::string& name) {
  std::ifstream in(FuzzFolder() + "/" + name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool FuzzExists(const std::string& name) {
  struct stat st {};
  return ::lstat((FuzzFolder() + "/" + name).c_str(), &st) == 0;
}

void FuzzMakeFolder(const std::string& name) { ::mkdir((FuzzFolder() + "/" + name).c_str(), 0700); }

RunResult FuzzRun(const std::vector<std::string>& args) {
  static std::unique_ptr<FaultPlatform> platform;
  if (!platform) {
    FuzzFolder();
    platform = std::make_unique<FaultPlatform>();
    // Temporary files go to the root of drive C.
    platform->env["TMP"] = "C:\\";
    platform->env["TEMP"] = std::nullopt;
  }
  return RunInProcess(*platform, args);
}

int FuzzOpen(const std::string& name) {
  FuzzFolder();
  ResetRun();
  FileNumber file = OpenFile(name, dos::OpenMode::kRead);
  if (file == 0) std::abort();
  return file;
}

std::string FuzzCatalogue(const std::string& title, const std::vector<FuzzRecord>& records) {
  std::string bytes(25, '\x11');
  bytes += "\x22\x33";
  bytes += title.substr(0, 80);
  bytes.resize(107, '\0');
  for (const FuzzRecord& r : records) {
    bytes += r.name + "\n" + r.extension + "\n" + r.title + "\n";
    bytes += "\x01\x02\x03\x04\x05\x06\x07\x08";
    bytes += static_cast<char>(r.flag);
    bytes += static_cast<char>(r.kind);
    bytes += '\x09';
    bytes += static_cast<char>(r.mark);
  }
  return bytes;
}
