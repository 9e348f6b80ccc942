// Shared by the fuzz targets: a scratch folder that is the working folder,
// drive C (the only drive mapped) and the temporary folder, and whole
// program runs over a platform that keeps the console quiet.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/runtime.h"
#include "testkit/run.h"

// The scratch folder (created once per process under $TMPDIR or /tmp, and
// removed when the process exits normally; the working folder).
const std::string& FuzzFolder();
// Writes `bytes` to `name` in the scratch folder.
void FuzzWrite(const std::string& name, const std::string& bytes);
// The bytes of `name` in the scratch folder (empty when it is missing).
std::string FuzzRead(const std::string& name);
bool FuzzExists(const std::string& name);
void FuzzMakeFolder(const std::string& name);
// One run of the program in this process with `args`.
RunResult FuzzRun(const std::vector<std::string>& args);
// Opens `name` in the scratch folder for reading through the file
// operations of `run` (a fresh one), after the platform forgets what earlier
// runs taught it; aborts when it cannot be opened.
int FuzzOpen(RunContext& run, const std::string& name);

// A KORU.DIF spelt out: the 107-byte header with `title`, then each record
// with fixed info and tail bytes.
struct FuzzRecord {
  std::string name, extension, title;
  std::uint8_t flag = 0, kind = 3, mark = 0x0B;
};
std::string FuzzCatalogue(const std::string& title, const std::vector<FuzzRecord>& records);
