/*
 * Reads a path's drive through ParseDosPath, which leaves 0 even for bad paths.
 */
#include "dos/drive_map.h"

#include "dos/dos_path.h"

namespace dos {

char PathDrive(const std::string& path) {
  DosPath p;
  ParseDosPath(path, p);
  return p.drive;
}

std::string DriveVariable(char drive) { return std::string("DEVAZU_DRIVE_") + drive; }

}  // namespace dos
