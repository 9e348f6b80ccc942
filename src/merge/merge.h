// The description merge: .IFF descriptions into the titles of KORU.DIF.
#pragma once

#include <cstdint>

void MergeDescriptions(std::int16_t newerOnly);
