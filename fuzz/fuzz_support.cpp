#include "fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "support/fault_platform.h"
#include "support/run.h"

const std::string& FuzzFolder() {
  static const std::string folder = [] {
    char tmpl[] = "/tmp/devazu-fuzz-XXXXXX";
    std::string f = mkdtemp(tmpl);
    mkdir((f + "/sub").c_str(), 0700);
    setenv("DEVAZU_DRIVE_C", f.c_str(), 1);
    setenv("TMP", (f + "/").c_str(), 1);
    if (chdir(f.c_str()) != 0) std::abort();
    return f;
  }();
  return folder;
}

void FuzzWrite(const std::string& name, const std::string& bytes) {
  std::ofstream out(FuzzFolder() + "/" + name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

int FuzzRun(const std::vector<std::string>& args) {
  static std::unique_ptr<FaultPlatform> platform;
  if (!platform) platform = std::make_unique<FaultPlatform>();
  FuzzFolder();
  return RunInProcess(*platform, args).status;
}
