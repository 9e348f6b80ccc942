// The catalogue check: every file of a .CPL list still there.
#pragma once

#include <cstdint>

void CheckCatalogue();
