// Lines of a description file (.IFF), read as a DOS text file: a line ends at
// CR, and an LF right after it goes with it; a lone LF is part of the text,
// and so is a CR right after such an LF; NUL bytes are dropped; the end of
// the file ends the last line.
#pragma once

#include <string>

#include "runtime/runtime.h"

// Reads the next line into `line`. A line asked for when no byte is left is
// failure 62 (input past the end), which ends the program. False when the
// file could not be read at all (not open, or the read failed): the failure
// is noted in LastError, as the trap does. A read that fails inside a line
// ends it, noted in LastError too.
bool ReadDescriptionLine(RunContext& run, FileNumber file, std::string& line);
