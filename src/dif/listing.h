// The folder listing: KORU.DIF of the current folder as the report DEVAZU.txt.
#pragma once

#include <cstdint>

void ListFolder(std::int16_t omitAttributes);
