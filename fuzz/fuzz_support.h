// Shared by the fuzz targets: a scratch folder that is the working folder
// and drive C, and whole program runs over a platform that keeps the
// console quiet.
#pragma once

#include <string>
#include <vector>

// The scratch folder (created once per process; the working folder).
const std::string& FuzzFolder();
// Writes `bytes` to `name` in the scratch folder.
void FuzzWrite(const std::string& name, const std::string& bytes);
// One run of the program in this process with `args`; returns the status.
int FuzzRun(const std::vector<std::string>& args);
