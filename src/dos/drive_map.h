// How DOS drives map onto the host: which drive a path names, and the
// setting that gives a drive its host folder.
#pragma once

#include <string>

namespace dos {

// The drive letter a DOS path names ('A'..'Z'), or 0 when it names none.
char PathDrive(const std::string& path);

// The environment variable that names drive `drive`'s root folder.
std::string DriveVariable(char drive);

}  // namespace dos
