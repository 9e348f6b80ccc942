#include "main/host_options.h"

#include <algorithm>
#include <cassert>

#include "dos/cp932.h"
#include "dos/platform.h"

const std::vector<HostOptionRow>& HostOptionTable() {
  static const std::vector<HostOptionRow> rows = {
      {HostOption::kHelp, "--help", OptionValue::kNone, {}, kNoDosArgument, {}},
      {HostOption::kVersion, "--version", OptionValue::kNone, {}, kNoDosArgument, {}},
      {HostOption::kExport, "--export", OptionValue::kWord, {"jsonl", "csv", "html"},
       kNoDosArgument | kDriveArgument, {}},
      {HostOption::kArchiveAdd, "--archive-add", OptionValue::kText, {}, kNoDosArgument, {HostOption::kLabel}},
      {HostOption::kArchiveList, "--archive-list", OptionValue::kNone, {}, kNoDosArgument, {}},
      {HostOption::kArchiveRemove, "--archive-remove", OptionValue::kText, {}, kNoDosArgument, {}},
      {HostOption::kFind, "--find", OptionValue::kText, {}, kNoDosArgument, {HostOption::kExport}},
      {HostOption::kLabel, "--label", OptionValue::kText, {}, kNoDosArgument, {HostOption::kArchiveAdd}, true},
      // The differences as JSON Lines with --export=jsonl.
      {HostOption::kVerify, "--verify", OptionValue::kNone, {}, kNoDosArgument | kDriveArgument, {HostOption::kExport}},
      {HostOption::kDryRun, "--dry-run", OptionValue::kNone, {}, kMergeArgument, {}},
      {HostOption::kReport, "--report", OptionValue::kText, {},
       kNoDosArgument | kListingFlag | kDriveArgument | kListArgument, {}},
  };
  return rows;
}

namespace {

const HostOptionRow* RowNamed(const std::vector<HostOptionRow>& rows, const std::string& name) {
  for (const HostOptionRow& row : rows) {
    if (name == row.name) return &row;
  }
  return nullptr;
}

const HostOptionRow& RowOf(const std::vector<HostOptionRow>& rows, HostOption option) {
  for (const HostOptionRow& row : rows) {
    if (row.option == option) return row;
  }
  assert(false && "every option has its row");
  return rows.front();
}

bool MayStandTogether(const HostOptionRow& a, const HostOptionRow& b) {
  auto names = [](const HostOptionRow& row, HostOption other) {
    return std::find(row.partners.begin(), row.partners.end(), other) != row.partners.end();
  };
  return names(a, b.option) || names(b, a.option);
}

std::string AsciiLower(std::string s) {
  for (char& c : s) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return s;
}

// One argument as the command tail would carry it (Shift-JIS where it
// converts), to be named in a message or read as a DOS argument.
std::string TailOf(const char* arg) {
  char program[] = "devazu";
  std::vector<char*> one = {program, const_cast<char*>(arg), nullptr};
  return dos::CommandTail(2, one.data());
}

}  // namespace

std::string AsDosArgument(const std::string& arg) { return TailOf(arg.c_str()); }

namespace {

std::string Refusal(const std::string& what) {
  return dos::Sjis("DEVAZU: ") + what + dos::Sjis("詳しくは devazu --help を見てください。");
}

unsigned KindOf(const ModeChoice& choice) {
  switch (choice.mode) {
    case Mode::kListFolder: return choice.variant ? kListingFlag : kNoDosArgument;
    case Mode::kReportDrive: return kDriveArgument;
    case Mode::kMergeDescriptions: return kMergeArgument;
    case Mode::kCheckCatalogue: return kListArgument;
    case Mode::kShowUsage: return 0;
  }
  return 0;
}

// The DOS arguments of a mask, as a message names them.
std::string KindsNamed(unsigned mask) {
  const std::pair<unsigned, const char*> names[] = {
      {kListingFlag, "/NF"},
      {kDriveArgument, "/T=ドライブ か /NT=ドライブ"},
      {kMergeArgument, "/IFF か /IFF2"},
      {kListArgument, "リストファイル名"},
  };
  std::string text;
  for (const auto& [kind, name] : names) {
    if ((mask & kind) == 0) continue;
    if (!text.empty()) text += "、";
    text += name;
  }
  return dos::Sjis(text.c_str());
}

}  // namespace

ParsedCommand ParseHostCommand(int argc, char** argv, const std::vector<HostOptionRow>& rows) {
  ParsedCommand parsed;
  for (int i = 1; i < argc; ++i) parsed.hostOptions |= std::string(argv[i]).starts_with("--");
  if (!parsed.hostOptions) return parsed;

  HostCommand& command = parsed.command;
  std::string dosArgument;  // as typed, for the messages
  auto refuse = [&](const std::string& what) {
    parsed.refusal = Refusal(what);
    return parsed;
  };
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (!arg.starts_with("--")) {
      if (command.hasDosArgument) {
        return refuse(TailOf(argv[i]) + dos::Sjis(" は余分です（DOS の引数は1つだけです）。"));
      }
      command.hasDosArgument = true;
      dosArgument = TailOf(argv[i]);
      command.dos = ChooseMode(BuildCommandLine(dosArgument));
      continue;
    }
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    const HostOptionRow* row = RowNamed(rows, name);
    if (row == nullptr) return refuse(TailOf(argv[i]) + dos::Sjis(" というオプションはありません。"));
    std::optional<std::string>& slot = command.given[static_cast<std::size_t>(row->option)];
    if (slot) return refuse(name + dos::Sjis(" が2回指定されています。"));
    std::string value = equals == std::string::npos ? std::string() : arg.substr(equals + 1);
    if (row->value == OptionValue::kNone) {
      if (equals != std::string::npos) return refuse(name + dos::Sjis(" に値はつけられません。"));
    } else if (value.empty()) {
      return refuse(name + dos::Sjis(" には値が要ります（") + name + "=..." + dos::Sjis(" のように）。"));
    } else if (row->value == OptionValue::kWord) {
      value = AsciiLower(value);
      std::string known;
      bool found = false;
      for (const char* word : row->words) {
        found |= value == word;
        if (!known.empty()) known += dos::Sjis("、");
        known += word;
      }
      if (!found) {
        return refuse(TailOf(argv[i]) + dos::Sjis(" は指定できません。") + name + "=" +
                      dos::Sjis(" には ") + known + dos::Sjis(" のどれかを指定してください。"));
      }
    }
    slot = value;
  }

  // The options given must all go together, and the DOS argument must be
  // one that each of them takes.
  unsigned allowed = ~0u;
  for (const HostOptionRow& a : rows) {
    if (!command.Has(a.option)) continue;
    allowed &= a.dosArguments;
    bool partnered = false;
    for (const HostOptionRow& b : rows) {
      if (&a == &b || !command.Has(b.option)) continue;
      if (!MayStandTogether(a, b)) {
        return refuse(std::string(a.name) + dos::Sjis(" と ") + b.name + dos::Sjis(" は一緒に指定できません。"));
      }
      partnered = true;
    }
    if (a.needsPartner && !partnered) {
      std::string partners;
      for (HostOption p : a.partners) {
        if (!partners.empty()) partners += dos::Sjis(" か ");
        partners += RowOf(rows, p).name;
      }
      return refuse(std::string(a.name) + dos::Sjis(" は ") + partners + dos::Sjis(" と一緒に指定します。"));
    }
  }
  const unsigned kind = command.hasDosArgument ? KindOf(command.dos) : kNoDosArgument;
  if (kind == kDriveArgument && command.dos.drive == 0) {
    return refuse(dosArgument + dos::Sjis(" にドライブ文字がありません。"));
  }
  if ((allowed & kind) == 0) {
    // Name the first option that does not take it.
    const HostOptionRow* first = nullptr;
    for (const HostOptionRow& row : rows) {
      if (command.Has(row.option) && (first == nullptr || (first->dosArguments & kind) != 0)) first = &row;
    }
    assert(first != nullptr);
    const unsigned takes = first->dosArguments & ~kNoDosArgument;
    if (!command.hasDosArgument) {
      return refuse(std::string(first->name) + dos::Sjis(" には ") + KindsNamed(takes) + dos::Sjis(" が要ります。"));
    }
    if (takes == 0) {
      return refuse(std::string(first->name) + dos::Sjis(" の他に ") + dosArgument +
                    dos::Sjis(" はつけられません。"));
    }
    return refuse(std::string(first->name) + dos::Sjis(" に続けられるのは ") + KindsNamed(takes) +
                  dos::Sjis(" だけです。"));
  }
  return parsed;
}
