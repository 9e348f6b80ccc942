// The description merge: .IFF descriptions into the titles of KORU.DIF.
#pragma once

#include "runtime/runtime.h"

// All descriptions (/IFF), or (`newerOnly`, /IFF2) those of description
// files stamped later than the catalogue. A `dryRun` tells on the console
// what the merge would change, record by record, and writes nothing.
void MergeDescriptions(RunContext& run, bool newerOnly, bool dryRun = false);
