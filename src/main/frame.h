// The program frame: start-up, the command-line dispatch and the ends of a
// run (normal, fatal, STOP key).
#pragma once

#include <optional>
#include <string>

#include "dos/dos_path.h"

enum class Mode { kListFolder, kReportDrive, kMergeDescriptions, kCheckCatalogue, kShowUsage };

struct ModeChoice {
  Mode mode = Mode::kListFolder;
  bool variant = false;       // omitAttributes (/NF), shortVariant (/NT=) or newerOnly (/IFF2)
  char drive = 0;             // for the drive report: the letter, 0 for none
  std::string checkFileName;  // for the catalogue check
};

// The command line as the dispatch sees it, made from the command tail:
// leading spaces skipped, cut at CR or NUL, ASCII letters upper-cased except
// the second bytes of double-byte characters, trailing spaces kept.
std::string BuildCommandLine(const std::string& tail);

// The dispatch table: the first row that holds chooses the mode.
ModeChoice ChooseMode(const std::string& commandLine);

// TMP, else TEMP, normalised as a folder name (one that ends in "/" is only
// upper-cased); else `hostFolder`, the host's own temporary folder, as it is.
dos::Path ChooseTempFolder(const std::optional<std::string>& tmp,
                           const std::optional<std::string>& temp, const dos::Path& hostFolder);

// The diagnostic line of a fatal failure (Shift-JIS), and the same naming
// the file it concerns.
std::string FatalDiagnostic(int number);
std::string FatalDiagnostic(int number, const std::string& shownPath);

class RunContext;

// One whole run over the host's arguments, in a run of its own; returns the
// exit status.
int RunProgram(int argc, char** argv);
// The same in `run`, which must be fresh (tests look into it afterwards).
int RunProgram(RunContext& run, int argc, char** argv);
