// The usage screen shown for "/?".
#pragma once

#include <string>
#include <vector>

// The ten lines of the usage screen, Shift-JIS.
const std::vector<std::string>& UsageLines();

// Shows the usage screen on the console.
void ShowUsage();

// The host part of --help: drives, the temporary folder, the charsets, the
// exit statuses and the manual pages (ASCII).
const std::vector<std::string>& HostHelpLines();

// --help: the usage screen, the host's own options and the host part.
void ShowHelp();
