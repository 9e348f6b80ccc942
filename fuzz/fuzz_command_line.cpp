// Command tails through the command line rules and the dispatch table.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "main/frame.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string tail(reinterpret_cast<const char*>(data), size);
  std::string line = BuildCommandLine(tail);
  if (line.size() > tail.size()) std::abort();
  ModeChoice choice = ChooseMode(line);
  // The drive is one byte by its type, and only the drive report has one.
  if (choice.drive != 0 && choice.mode != Mode::kReportDrive) std::abort();
  std::string again = BuildCommandLine(line);
  if (again != line && !(line.size() && line[0] == ' ')) std::abort();  // the rules are idempotent
  return 0;
}
