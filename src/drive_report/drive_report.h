// The whole-drive report: every catalogued folder of a drive in DEVAZU_T.txt.
#pragma once

#include <cstdint>

void ReportDrive(std::int16_t shortVariant);
