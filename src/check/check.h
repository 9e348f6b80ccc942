// The catalogue check: every file of a .CPL list still there.
#pragma once

#include <string>

#include "runtime/runtime.h"

// The check of the list `fileName` names (".CPL" when it has no extension).
void CheckCatalogue(RunContext& run, const std::string& fileName);
