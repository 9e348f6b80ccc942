// The host's own options: the arguments that begin with "--". They count in
// any position; beside them stands at most one DOS argument, the drive,
// merge or list that the options take. A command line with no "--"
// argument never comes here: it dispatches as DOS would.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "main/frame.h"

// One value per row of the option table (host_options.cpp).
enum class HostOption {
  kHelp,
  kVersion,
  kExport,
  kArchiveAdd,
  kArchiveList,
  kArchiveRemove,
  kFind,
  kLabel,
  kVerify,
  kDryRun,
  kReport,
  kCount  // the number of options, not one of them
};
constexpr std::size_t kHostOptionCount = static_cast<std::size_t>(HostOption::kCount);

// The kinds of DOS argument that may stand beside an option, as a mask.
enum DosArgumentKind : unsigned {
  kNoDosArgument = 1u << 0,  // nothing beside: the current folder
  kListingFlag = 1u << 1,    // /NF
  kDriveArgument = 1u << 2,  // /T=d or /NT=d, with a drive letter
  kMergeArgument = 1u << 3,  // /IFF or /IFF2
  kListArgument = 1u << 4,   // a catalogue list: /CHK=file or a bare name
  // /? stands beside no host option.
};

enum class OptionValue {
  kNone,  // --dry-run
  kText,  // --report=FILE: the bytes as typed
  kWord,  // --export=CSV: one of `words`, in any letter case, kept lower-cased
};

struct HostOptionRow {
  HostOption option;
  const char* name;  // "--export"
  OptionValue value;
  std::vector<const char*> words;  // for kWord: the values it knows, lower-case
  unsigned dosArguments;           // DosArgumentKind mask: what may stand beside it
  // Options it may be given together with (either row naming the other is
  // enough); the DOS arguments are then those that every one of them takes.
  std::vector<HostOption> partners;
  // Set for an option that only qualifies a partner and means nothing alone.
  bool needsPartner = false;
};

// The table, one row per option.
const std::vector<HostOptionRow>& HostOptionTable();

// A command line with host options, parsed whole before anything runs.
struct HostCommand {
  // Per option: set when given; its value (lower-cased for a word, empty
  // for an option without one).
  std::array<std::optional<std::string>, kHostOptionCount> given;
  // The DOS argument beside them, when there is one, and what it chooses.
  bool hasDosArgument = false;
  ModeChoice dos;

  bool Has(HostOption o) const { return given[static_cast<std::size_t>(o)].has_value(); }
  const std::string& Value(HostOption o) const { return *given[static_cast<std::size_t>(o)]; }
};

struct ParsedCommand {
  bool hostOptions = false;  // false: no "--" argument, dispatch as DOS does
  HostCommand command;
  // Set when the command line is refused: the one standard-error line
  // (Shift-JIS) that names what is wrong and points to --help.
  std::string refusal;
};

// An argument as the command tail carries it: Shift-JIS where the locale is
// UTF-8 and it converts.
std::string AsDosArgument(const std::string& arg);

// Parses argv[1..] by the table `rows`. Nothing is opened or written.
ParsedCommand ParseHostCommand(int argc, char** argv,
                               const std::vector<HostOptionRow>& rows = HostOptionTable());
