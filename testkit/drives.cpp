#include "testkit/drives.h"

ScratchDrives::ScratchDrives(bool enter) : scratch(enter) {
  MakeDirs(drive);
  MakeDirs(temp);
}

std::map<std::string, std::optional<std::string>> ScratchDrives::ChildEnv() const {
  return {{"DEVAZU_DRIVE_C", drive},       {"DEVAZU_DRIVE_T", temp},
          {"DEVAZU_DRIVE_A", std::nullopt}, {"DEVAZU_DRIVE_Q", std::nullopt},
          {"TMP", "T:\\"},                 {"TEMP", std::nullopt},
          {"DEVAZU_CONSOLE_CHARSET", std::nullopt}, {"DEVAZU_REPORT_CHARSET", std::nullopt}};
}

MemoryDrives::MemoryDrives() {
  disk.MapDrive('C', drive);
  disk.MapDrive('T', temp);
  // /scratch is above both mapped folders, so no drive is the current one.
  disk.SetWorkingFolder("/scratch");
  disk.env["TMP"] = "T:\\";
}

void MemoryDrives::MapHere(FaultPlatform& platform) const {
  platform.env["TMP"] = "T:\\";
  platform.env["TEMP"] = std::nullopt;
}
