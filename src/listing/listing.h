// The folder listing: KORU.DIF of the current folder as the report DEVAZU.txt.
#pragma once

#include <cstdint>

// The mode: 0 with the attribute column, 1 (/NF) without it.
void ListFolder(std::int16_t omitAttributes);
