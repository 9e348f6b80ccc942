// Lines of a description file (.IFF), written on DOS or on Linux: a line
// ends at CR LF, CR or LF; NUL bytes are dropped; the end of the file ends
// the last line. And the charset a description file was written in.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "runtime/runtime.h"

// Reads the next line into `line`. A line asked for when no byte is left is
// failure 62 (input past the end), which ends the program. False when the
// file could not be read at all (not open, or the read failed): the failure
// is noted in LastError, as the trap does. A read that fails inside a line
// ends it, noted in LastError too.
bool ReadDescriptionLine(RunContext& run, FileNumber file, std::string& line);

// The description (the second line, `second`) of the description file at
// `path`, in Shift-JIS. Lines 1 and 2 tell the file's charset: valid UTF-8
// that is not valid Shift-JIS is UTF-8, converted exactly; one valid as both
// (and not plain ASCII) is read as DEVAZU_IFF_CHARSET says (cp932, the
// default, or utf-8), with a warning naming the file; anything else is
// Shift-JIS, kept byte for byte. nullopt when a UTF-8 description has a
// character Shift-JIS lacks: one line on standard error names the file and
// the run ends with status 1.
std::optional<std::string> DescriptionInShiftJis(RunContext& run, const std::string& path, const std::string& first,
                                                 std::string second);

// Whether `text` is valid UTF-8 (no overlong forms, no surrogates, nothing
// past U+10FFFF).
bool IsValidUtf8(std::string_view text);
