// The folder listing: KORU.DIF of the current folder as the report DEVAZU.txt.
#pragma once

#include "runtime/runtime.h"

// The mode: with the attribute column, or (`omitAttributes`, /NF) without it.
void ListFolder(RunContext& run, bool omitAttributes);
