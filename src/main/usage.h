// The usage screen shown for "/?".
#pragma once

#include <string>
#include <vector>

// The ten lines of the usage screen, Shift-JIS.
const std::vector<std::string>& UsageLines();

// Shows the usage screen on the console.
void ShowUsage();
