// The whole-drive report: every catalogued folder of a drive in DEVAZU_T.txt.
#pragma once

#include "runtime/runtime.h"

// The report of drive `drive` (the letter the command line named, or 0 for
// none), with the attribute column or (`shortVariant`, /NT=) without it.
void ReportDrive(RunContext& run, char drive, bool shortVariant);
