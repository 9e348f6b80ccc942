// The program frame: start-up, the command-line dispatch and the ends of a
// run (normal, fatal, STOP key).
#pragma once

#include <cstdint>
#include <optional>
#include <string>

enum class Mode { kListFolder, kReportDrive, kMergeDescriptions, kCheckCatalogue, kShowUsage };

struct ModeChoice {
  Mode mode = Mode::kListFolder;
  std::int16_t flag = 0;      // OmitAttributes, ShortVariant or NewerOnly
  std::string targetDrive;    // for the drive report
  std::string checkFileName;  // for the catalogue check
};

// The command line as the dispatch sees it, made from the command tail:
// leading spaces skipped, cut at CR or NUL, ASCII letters upper-cased except
// the second bytes of double-byte characters, trailing spaces kept.
std::string BuildCommandLine(const std::string& tail);

// The dispatch table: the first row that holds chooses the mode.
ModeChoice ChooseMode(const std::string& commandLine);

// TMP, else TEMP, else "A:\", normalised as a folder name.
std::string ChooseTempFolder(const std::optional<std::string>& tmp,
                             const std::optional<std::string>& temp);

// The diagnostic line of a fatal failure (Shift-JIS).
std::string FatalDiagnostic(int number);

// One whole run over the host's arguments; returns the exit status.
int RunProgram(int argc, char** argv);
