#include "main/frame.h"

#include <cassert>
#include <new>
#include <optional>
#include <vector>
#include <stdexcept>

#include "archive/archive.h"
#include "check/check.h"
#include "listing/listing.h"
#include "dos/cp932.h"
#include "dos/dos_path.h"
#include "export/export.h"
#include "lib/s_en.h"
#include "lib/s_str.h"
#include "runtime/runtime.h"
#include "main/host_options.h"
#include "main/usage.h"
#include "merge/merge.h"
#include "drive_report/drive_report.h"
#include "verify/verify.h"

namespace {

constexpr const char* kVersionLine = "DEVAZU 1.21";

bool StartsWith(const std::string& s, const char* prefix) { return s.rfind(prefix, 0) == 0; }

// `position` is 1-based. A text too short to reach it gives an empty one, which also keeps substr
// from throwing.
std::string BytesFrom(const std::string& s, std::size_t position) {
  return s.size() >= position ? s.substr(position - 1) : std::string();
}

// The run's record of the command line: the drive and the list it named.
void NoteChoice(RunContext& run, const ModeChoice& choice) {
  run.TargetDrive = choice.drive != 0 ? std::string(1, choice.drive) : std::string();
  run.CheckFileName = choice.checkFileName;
}

void RunMode(RunContext& run, const ModeChoice& choice) {
  NoteChoice(run, choice);
  switch (choice.mode) {
    case Mode::kMergeDescriptions: MergeDescriptions(run, choice.variant); break;
    case Mode::kListFolder: ListFolder(run, choice.variant); break;
    case Mode::kShowUsage: ShowUsage(); break;
    case Mode::kReportDrive: ReportDrive(run, choice.drive, choice.variant); break;
    case Mode::kCheckCatalogue: CheckCatalogue(run, choice.checkFileName); break;
  }
}

// Closes every file and deletes the tree list and every temporary file not
// complete: run at every end but a normal one, quietly.
void StopKeyCleanup(RunContext& run) {
  // Two separate tries: a failed close must not keep the temporaries from being removed. This also
  // runs inside RunProgram's handlers, where a second FatalFailure would escape the sibling
  // catches.
  try {
    run.CloseAllFiles();
  } catch (const FatalFailure&) {
  }
  try {
    run.RemovePendingTemporaries();
  } catch (const FatalFailure&) {
  }
}

// --export=FORMAT, over the current folder or the drive of /T=d or /NT=d.
int RunExport(RunContext& run, const HostCommand& command) {
  const std::optional<ExportFormat> format = ExportFormatNamed(command.Value(HostOption::kExport));
  assert(format && "the option table knows the formats");
  bool whole;
  if (command.hasDosArgument) {
    NoteChoice(run, command.dos);
    whole = ExportDrive(run, *format, command.dos.drive);
  } else {
    whole = ExportFolder(run, *format);
  }
  run.CloseAllFiles();
  return whole ? 0 : 1;
}

// --verify, over the current folder or the drive of /T=d (/NT=d is the
// same), its differences as lines or, with --export=jsonl, as JSON Lines.
int RunVerify(RunContext& run, const HostCommand& command) {
  VerifyOutput output = VerifyOutput::kLines;
  if (command.Has(HostOption::kExport)) {
    if (command.Value(HostOption::kExport) != "jsonl") {
      ErrorLine(dos::Sjis("DEVAZU: --verify と --export=") + command.Value(HostOption::kExport) +
                dos::Sjis(" は一緒に指定できません。 詳しくは devazu --help を見てください。"));
      return kVerifyTrouble;
    }
    output = VerifyOutput::kJsonLines;
  }
  if (!command.hasDosArgument) return VerifyFolder(run, output);
  NoteChoice(run, command.dos);
  return VerifyDrive(run, output, command.dos.drive);
}

// A fatal end's status: the verification's is 2, trouble.
int Troubled(bool verifying, int status) { return verifying ? static_cast<int>(kVerifyTrouble) : status; }

bool Verifying(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--verify") return true;
  }
  return false;
}

// --report=FILE beside the listing, the drive report or the check: the
// report goes to the host file FILE (or to standard output for "-", the
// console lines then to standard error), nothing to the drive.
int RunWithReportTo(RunContext& run, const HostCommand& command) {
  const std::string& file = command.Value(HostOption::kReport);
  if (file == "-") {
    run.ReportToOutput = true;
    SendConsoleToStandardError(true);
  } else {
    const std::string name = dos::HostFileName(file);
    if (name.empty() || name == "." || name == "..") {
      ErrorLine(dos::Sjis("DEVAZU: --report=") + AsDosArgument(file) +
                dos::Sjis(" はファイルの名前ではありません。詳しくは devazu --help を見てください。"));
      return 2;
    }
    run.ReportTo = dos::HostFilePath(file, AsDosArgument(name));
  }
  RunMode(run, command.dos);
  return 0;
}

// A command line with host options, checked whole by the parser: the
// option that leads (the others qualify it) chooses the run.
// A value of a host option as the DOS side takes an argument: UTF-8 turned
// into Shift-JIS where the locale is UTF-8 and it converts.
std::string OptionText(const std::string& value) {
  std::string copy = value;
  char* args[] = {nullptr, copy.data()};
  return dos::CommandTail(2, args);
}

// --archive-add=FOLDER [--label=TEXT], --archive-list, --archive-remove=LABEL,
// --find=TEXT [--export=jsonl]. Labels and the text looked for are taken as
// DOS arguments are (Shift-JIS where they convert); the folder is the
// host's, its bytes as typed.
int RunArchive(RunContext& run, const HostCommand& command) {
  if (command.Has(HostOption::kFind)) {
    if (command.Has(HostOption::kExport) && command.Value(HostOption::kExport) != "jsonl") {
      ErrorLine(dos::Sjis("DEVAZU: --find= に続けられるのは --export=jsonl だけです。詳しくは devazu --help を見てください。"));
      return 2;
    }
    return FindInArchive(run, OptionText(command.Value(HostOption::kFind)), command.Has(HostOption::kExport));
  }
  if (command.Has(HostOption::kArchiveAdd)) {
    std::optional<std::string> label;
    if (command.Has(HostOption::kLabel)) label = OptionText(command.Value(HostOption::kLabel));
    return AddDisk(run, command.Value(HostOption::kArchiveAdd), label);
  }
  if (command.Has(HostOption::kArchiveRemove)) return RemoveDisk(run, OptionText(command.Value(HostOption::kArchiveRemove)));
  return ListDisks(run);
}

int RunHostCommand(RunContext& run, const HostCommand& command) {
  if (command.Has(HostOption::kHelp)) {
    ShowHelp();
    return 0;
  }
  if (command.Has(HostOption::kVersion)) {
    ConsoleLine(kVersionLine);
    return 0;
  }
  if (command.Has(HostOption::kArchiveAdd) || command.Has(HostOption::kArchiveList) ||
      command.Has(HostOption::kArchiveRemove) || command.Has(HostOption::kFind)) {
    return RunArchive(run, command);
  }
  if (command.Has(HostOption::kVerify)) return RunVerify(run, command);
  if (command.Has(HostOption::kExport)) return RunExport(run, command);
  if (command.Has(HostOption::kReport)) return RunWithReportTo(run, command);
  if (command.Has(HostOption::kDryRun)) {
    MergeDescriptions(run, command.dos.variant, true);
    return 0;
  }
  assert(false && "every option is dispatched");
  return 2;
}

int EndFatally(RunContext& run, const std::string& diagnostic) {
  StopKeyCleanup(run);
  ErrorLine(diagnostic);
  return 1;
}

// The line for a console that could not be written.
std::string ConsoleFailureLine(int failure) {
  const std::string diagnostic = FatalDiagnostic(failure);
  // FatalDiagnostic begins with this same prefix; it is cut off there so that the joined line
  // shows it once.
  static const std::string prefix = dos::Sjis("DEVAZU: ");
  return dos::Sjis("DEVAZU: 標準出力に書き込めません。") + diagnostic.substr(prefix.size());
}

}  // namespace

std::string BuildCommandLine(const std::string& tail) {
  std::size_t i = 0;
  while (i < tail.size() && tail[i] == ' ') ++i;
  std::string line;
  for (; i < tail.size(); ++i) {
    char c = tail[i];
    if (c == '\r' || c == '\0') break;
    if (IsLeadByte(static_cast<unsigned char>(c))) {
      line += c;
      // The second byte is copied unfolded, since it may lie in the a-z range: 0x83 0x61 must not
      // become 0x83 0x41. A CR or NUL is left for the loop to end on.
      if (i + 1 < tail.size() && tail[i + 1] != '\r' && tail[i + 1] != '\0') line += tail[++i];
      continue;
    }
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    line += c;
  }
  return line;
}

// Expects a line already in upper case. "/IFF", "/IFF2", "/NF" and "/?" must match whole, while
// "/T", "/NT" and "/CHK" match as prefixes. An empty line keeps ModeChoice's defaults.
ModeChoice ChooseMode(const std::string& line) {
  ModeChoice c;
  if (line == "/IFF") {
    c.mode = Mode::kMergeDescriptions;
  } else if (line == "/IFF2") {
    c.mode = Mode::kMergeDescriptions;
    c.variant = true;
  } else if (line == "/NF") {
    c.mode = Mode::kListFolder;
    c.variant = true;
  } else if (line == "/?") {
    c.mode = Mode::kShowUsage;
  } else if (StartsWith(line, "/T")) {
    c.mode = Mode::kReportDrive;
    // In "/T=C" the drive is byte 3, counted from 0; the byte in the "=" place is not checked.
    c.drive = line.size() >= 4 ? line[3] : 0;
  } else if (StartsWith(line, "/NT")) {
    c.mode = Mode::kReportDrive;
    c.variant = true;
    c.drive = line.size() >= 5 ? line[4] : 0;
  } else if (StartsWith(line, "/CHK")) {
    c.mode = Mode::kCheckCatalogue;
    // "/CHK=LIST" gives "LIST"; "/CHK" and "/CHK=" give an empty name.
    c.checkFileName = BytesFrom(line, 6);
  } else if (!line.empty()) {
    c.mode = Mode::kCheckCatalogue;
    c.checkFileName = line;
  }
  return c;
}

dos::Path ChooseTempFolder(const std::optional<std::string>& tmp,
                           const std::optional<std::string>& temp, const dos::Path& hostFolder) {
  std::string folder = tmp.value_or("");
  if (folder.empty()) folder = temp.value_or("");
  if (folder.empty()) return hostFolder;
  // A Linux user's TMP=/tmp is that host folder, whatever drive the run is on.
  if (dos::IsHostPath(folder)) {
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return dos::Path::InHostFolder(folder);
  }
  // A folder written the host's way already ends in a separator.
  if (folder.back() == '/') return NormalizeFolderName(folder, 0);
  return NormalizeFolderName(folder, 2);
}

std::string FatalDiagnostic(int number, const std::string& shownPath) {
  std::string text = FatalDiagnostic(number);
  if (!shownPath.empty()) text += " " + shownPath;
  return text;
}

std::string FatalDiagnostic(int number) {
  return dos::Sjis("DEVAZU: エラー ") + std::to_string(number) + ": " + FailureText(number) + dos::Sjis("。");
}

int RunProgram(int argc, char** argv) {
  // Everything this run learns and holds is its own.
  RunContext run;
  return RunProgram(run, argc, argv);
}

int RunProgram(RunContext& run, int argc, char** argv) {
  dos::Platform& host = dos::Host();
  int status = 0;
  // The verification's statuses are grep's: 2 for a run that could not
  // compare, whatever ended it.
  const bool verifying = Verifying(argc, argv);
  try {
    // The text colour stays as the terminal has it: no escape sequence.
    host.ArmStopKey();
    SendConsoleToStandardError(false);
    run.TempFolder = ChooseTempFolder(host.GetEnv("TMP"), host.GetEnv("TEMP"), dos::Path::InHostTemp());
    const ParsedCommand parsed = ParseHostCommand(argc, argv);
    if (!parsed.refusal.empty()) {
      // Refused before anything runs: nothing is written.
      ErrorLine(parsed.refusal);
      status = 2;
    } else if (parsed.hostOptions) {
      status = RunHostCommand(run, parsed.command);
    } else {
      RunMode(run, ChooseMode(BuildCommandLine(dos::CommandTail(argc, argv))));
    }
    run.CloseAllFiles();
    // A normal end leaves none either (a report not put in place).
    run.RemovePendingTemporaries();
    if (run.HasFailed()) status = verifying ? kVerifyTrouble : 1;
  } catch (const StopKeyPressed&) {
    StopKeyCleanup(run);
  } catch (const FatalFailure& f) {
    status = Troubled(verifying, EndFatally(run, FatalDiagnostic(f.number, f.path.empty() ? std::string() : ShownPath(f.path))));
  } catch (const ProgramFailure& f) {
    status = Troubled(verifying, EndFatally(run, f.message));
  } catch (const std::bad_alloc&) {
    status = Troubled(verifying, EndFatally(run, FatalDiagnostic(7)));
  } catch (const std::exception&) {
    status = Troubled(verifying, EndFatally(run, FatalDiagnostic(5)));
  }
  const int consoleFailure = host.ConsoleFlush();
  if (host.StopPressed()) {
    // Stopped by a signal, or by a console gone away: a run that had
    // reached its end has nothing left to clean up.
    StopKeyCleanup(run);
    host.EndAsStopped();
    return status;
  }
  if (consoleFailure != 0) {
    ErrorLine(ConsoleFailureLine(consoleFailure));
    status = verifying ? kVerifyTrouble : 1;
  }
  return status;
}
