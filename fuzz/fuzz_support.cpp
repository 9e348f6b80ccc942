/*
 * Gives the fuzz targets their file helpers, whole runs of the program and ready-made catalogue
 * bytes. The file helpers, FuzzRun and FuzzOpen all go through FuzzFolder, whose first call also
 * maps the drives, so whichever comes first prepares the process. The folder outlives each input:
 * a file stays until something overwrites or deletes it.
 */
#include "fuzz_support.h"

#include <cstdlib>
#include <memory>

#include "runtime/runtime.h"
#include "testkit/dif_bytes.h"
#include "testkit/fault_platform.h"
#include "testkit/scratch.h"

const std::string& FuzzFolder() {
  static const ScratchDir scratch(true);
  // Declared after scratch because its initialiser needs the path; being static, it changes the
  // environment only once.
  static const bool mapped = [] {
    // Drive C is the scratch folder and no other drive is mapped, so that
    // nothing a fuzzed path names lies outside it.
    for (char letter = 'A'; letter <= 'Z'; ++letter) {
      unsetenv((std::string("DEVAZU_DRIVE_") + letter).c_str());
    }
    setenv("DEVAZU_DRIVE_C", scratch.path().c_str(), 1);
    return true;
  }();
  (void)mapped;
  return scratch.path();
}

void FuzzWrite(const std::string& name, const std::string& bytes) { WriteBytes(FuzzFolder() + "/" + name, bytes); }

std::string FuzzRead(const std::string& name) { return ReadBytesOf(FuzzFolder() + "/" + name); }

bool FuzzExists(const std::string& name) { return Exists(FuzzFolder() + "/" + name); }

void FuzzMakeFolder(const std::string& name) { MakeDirs(FuzzFolder() + "/" + name); }

RunResult FuzzRun(const std::vector<std::string>& args) {
  static std::unique_ptr<FaultPlatform> platform;
  if (!platform) {
    // Called for its effect alone: the drive mapping is in place before the platform is built.
    FuzzFolder();
    platform = std::make_unique<FaultPlatform>();
    // Temporary files go to the root of drive C.
    platform->env["TMP"] = "C:\\";
    platform->env["TEMP"] = std::nullopt;
  }
  return RunInProcess(*platform, args);
}

int FuzzOpen(RunContext& run, const std::string& name) {
  FuzzFolder();
  dos::Host().Reset();
  FileNumber file = run.OpenFile(name, dos::OpenMode::kRead).file;
  // 0 means the open failed.
  if (file == 0) std::abort();
  return file;
}

std::string FuzzCatalogue(const std::string& title, const std::vector<FuzzRecord>& records) {
  static const std::string unread = std::string(25, '\x11') + "\x22\x33";
  static const std::string info = "\x01\x02\x03\x04\x05\x06\x07\x08";
  std::string bytes = fixture::DifHeaderBytes(title, unread);
  for (const FuzzRecord& r : records) {
    // Only 0x09 and info are the same in every record. With name "ABC" and extension "TXT", the
    // first title starts at byte 107 + 4 + 4 = 115.
    bytes += fixture::DifRecordBytes(r.name, r.extension, r.title, r.flag, r.kind, 0x09, r.mark, info);
  }
  return bytes;
}
