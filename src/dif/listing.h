// The folder listing: KORU.DIF of the current folder as the report DEVAZU.txt.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "dif/dif_file.h"

// The mode: 0 with the attribute column, 1 (/NF) without it.
void ListFolder(std::int16_t omitAttributes);

// Appends the table line of a record: name in 8 bytes, extension in 4, "|",
// unless omitted the attribute column and "|", then the title cut to
// `titleWidth` bytes.
void AppendTableLine(std::string& line, const DifRecord& record, bool omitAttributes,
                     std::size_t titleWidth);
