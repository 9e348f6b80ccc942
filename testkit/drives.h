// Drive C and drive T, which holds the temporary folder: as two folders of
// one scratch folder, mapped for a child; or on a disk in memory, for a run
// in this process.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "testkit/fault_platform.h"
#include "testkit/memory_platform.h"
#include "testkit/scratch.h"

class ScratchDrives {
 public:
  // With `enter`, the scratch folder is the working folder while it lives
  // (outside both drives).
  explicit ScratchDrives(bool enter = true);

  // A child's environment: drives C and T, no drive A or Q, TMP the root of
  // T, no TEMP, and the console and report charsets left to their default.
  std::map<std::string, std::optional<std::string>> ChildEnv() const;

  ScratchDir scratch;
  const std::string drive = scratch / "c";
  const std::string temp = scratch / "t";
};

// A folder of a disk in memory, named as ScratchDir names its own.
struct MemoryFolder {
  std::string folder;
  const std::string& path() const { return folder; }
  std::string operator/(const std::string& name) const { return folder + "/" + name; }
};

// The same two drives on a disk in memory: C and T mapped, no drive A, the
// working folder outside both. A FaultPlatform made after it wraps it.
class MemoryDrives {
 public:
  MemoryDrives();
  // TMP (as the platform sees it) the root of T, no TEMP.
  void MapHere(FaultPlatform& platform) const;

  MemoryPlatform disk;
  const MemoryFolder scratch{"/scratch"};  // the working folder
  const std::string drive = "/scratch/c";
  const std::string temp = "/scratch/t";
};
