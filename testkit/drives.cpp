#include "testkit/drives.h"

#include <cstdlib>

ScratchDrives::ScratchDrives(bool enter) : scratch(enter) {
  MakeDirs(drive);
  MakeDirs(temp);
}

void ScratchDrives::MapHere(FaultPlatform& platform) const {
  setenv("DEVAZU_DRIVE_C", drive.c_str(), 1);
  setenv("DEVAZU_DRIVE_T", temp.c_str(), 1);
  unsetenv("DEVAZU_DRIVE_A");
  platform.env["TMP"] = "T:\\";
  platform.env["TEMP"] = std::nullopt;
}

void ScratchDrives::UnmapHere() const {
  unsetenv("DEVAZU_DRIVE_C");
  unsetenv("DEVAZU_DRIVE_T");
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
  disk.SetWorkingFolder("/scratch");
  disk.env["TMP"] = "T:\\";
}

void MemoryDrives::MapHere(FaultPlatform& platform) const {
  platform.env["TMP"] = "T:\\";
  platform.env["TEMP"] = std::nullopt;
}
