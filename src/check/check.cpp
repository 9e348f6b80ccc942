#include "check/check.h"

#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "dos/cp932.h"
#include "dos/drive_map.h"
#include "lib/s_fdev.h"
#include "lib/s_str.h"
#include "runtime/runtime.h"

namespace {

// Takes the leading ASCII and full-width spaces off the joined path.
void DropLeadingBlanks(std::string& text) {
  std::size_t i = 0;
  for (;;) {
    if (i < text.size() && text[i] == ' ') {
      ++i;
    } else if (text.compare(i, 2, "\x81\x40") == 0) {
      i += 2;
    } else {
      break;
    }
  }
  text.erase(0, i);
}

// An unmapped drive makes every open on it fail with 71, so its files count
// as present but were never checked: counted, and told once at the end with
// the settings that would map them.
struct Unchecked {
  long count = 0;
  bool drives[26] = {};

  void Note(const std::string& path) {
    ++count;
    const char drive = dos::PathDrive(path);
    if (drive >= 'A' && drive <= 'Z') drives[drive - 'A'] = true;
  }
  std::string Line() const {
    std::string variables;
    for (int d = 0; d < 26; ++d) {
      if (!drives[d]) continue;
      if (!variables.empty()) variables += ", ";
      variables += dos::DriveVariable(static_cast<char>('A' + d));
    }
    return dos::Sjis("DEVAZU: ") + std::to_string(count) +
           dos::Sjis(" 件はドライブが割り当てられていないため確かめていません（環境変数 ") + variables +
           dos::Sjis(" で割り当てます）。");
  }
};

// An entry of the list: six texts ending in LF, then a 10-byte tail. Of one
// that lies whole at the start of `bytes`: where each text's LF is, and the
// entry's length; false when it runs past them.
bool EntryIn(std::string_view bytes, std::size_t (&ends)[6], std::size_t& length) {
  std::size_t at = 0;
  for (std::size_t& end : ends) {
    if (at >= bytes.size()) return false;
    const void* lf = std::memchr(bytes.data() + at, '\n', bytes.size() - at);
    if (!lf) return false;
    end = static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data());
    at = end + 1;
  }
  if (bytes.size() - at < 10) return false;
  length = at + 10;
  return true;
}

// Takes the next entry whole from what is read of the list when it lies
// there whole; false when it does not (nothing is taken then).
bool TakeWholeEntry(RunContext& run, FileNumber list, std::string (&texts)[6], std::string& tail) {
  const std::string_view bytes = run.BufferedBytes(list);
  std::size_t ends[6], length = 0;
  if (!EntryIn(bytes, ends, length)) return false;
  std::size_t at = 0;
  for (int i = 0; i < 6; ++i) {
    texts[i].assign(bytes.data() + at, ends[i] - at);
    at = ends[i] + 1;
  }
  tail.assign(bytes.data() + at, 10);
  run.SkipBytes(list, length);
  return true;
}

}  // namespace

void CheckCatalogue(RunContext& run, const std::string& fileName) {
  static const std::string kNotCpl = dos::Sjis("そのファイルはＣＰＬファイルでないような気がします。");
  static const std::string kChecking = dos::Sjis("ＣＰＬファイルチェック中.....");
  static const std::string kNotFound = dos::Sjis(" が見つかりません。");
  static const std::string kFileLabel = dos::Sjis("ﾌｧｲﾙ名：");
  static const std::string kTitleLabel = dos::Sjis("Title ：");
  static const std::string kMissing =
      dos::Sjis("見つかりません！！...........................................");
  static const std::string kMissingLine = kMissing + "\n";
  static const std::string kEmptyLine = "\n";

  std::string fileSpec = fileName;
  std::string stem;
  std::string extension;
  SplitFileSpec(stem, extension, fileSpec);
  if (extension.empty()) {
    extension = "CPL";
    fileSpec = stem + ".CPL";
  }
  if (extension != "CPL") {
    ConsoleLine(kNotCpl);
    return;
  }

  bool anyMissing = false;
  Unchecked unchecked;
  ConsoleLine(kChecking);

  const int probeFailure = run.ProbeFile(fileSpec);
  if (probeFailure != 0) {
    ConsoleLine(fileSpec + kNotFound);
    const char drive = dos::PathDrive(fileSpec);
    if (probeFailure == dos::kNotReady && drive != 0) {
      ErrorLine(DriveProblemLine(drive));
    } else if (probeFailure == dos::kAccess) {
      ErrorLine(UnreadableLine(fileSpec));
    }
    return;
  }

  FileNumber list = run.OpenFile(fileSpec, dos::OpenMode::kReadBinary).file;
  const std::string reportPath = stem + ".eck";
  FileNumber report = run.OpenReport(reportPath).file;

  // The list's header: 25 and 2 bytes nobody uses, then the title padded
  // with NULs to 60 bytes.
  std::string bytes;
  run.ReadBytes(list, 25, bytes);
  run.ReadBytes(list, 2, bytes);
  run.ReadBytes(list, 60, bytes);
  const std::string title = TextBefore(bytes, std::string(1, '\0'));

  const std::string header[] = {kFileLabel + fileSpec, kTitleLabel + title, std::string()};
  for (const std::string& line : header) run.WriteReportLine(report, line);
  for (const std::string& line : header) ConsoleLine(line);

  // Each entry: six texts ending in LF, then a 10-byte tail. An entry whose
  // first text is cut short by the end of the list is dropped; one cut later
  // is checked with the texts it has (the texts not reached stay empty).
  std::string texts[6];
  std::string tail;
  // The path and the console line of an entry, their room kept from entry
  // to entry.
  std::string path, shown;
  for (;;) {
    if (!TakeWholeEntry(run, list, texts, tail)) {
      if (!run.ReadUntil(list, '\n', texts[0])) break;
      for (int i = 1; i < 6; ++i) run.ReadUntil(list, '\n', texts[i]);
      run.ReadBytes(list, 10, tail);
    }

    path.assign(texts[0]).append(texts[2]).append(texts[3]);
    DropLeadingBlanks(path);
    shown.assign(path).append(1, '\n');
    ConsoleText(shown);

    // Only whether the file is there counts: it is looked for, not opened.
    const int failure = run.LocateFile(path);
    if (failure == dos::kFileNotFound || failure == dos::kPathNotFound) {
      ConsoleText(kMissingLine);
      ConsoleText(kEmptyLine);
      run.WriteReportLine(report, path);
      run.WriteReportLine(report, texts[5]);
      run.WriteReportLine(report, std::string());
      anyMissing = true;
    } else if (failure == dos::kNotReady) {
      unchecked.Note(path);
    }

    if (run.AtEnd(list)) break;
  }

  // A check that found something missing puts its report in place; one that
  // found nothing removes the report of an earlier check.
  if (anyMissing) {
    run.CommitReport(report);
  } else {
    run.DiscardReport(report);
  }
  run.CloseAllFiles();
  if (!anyMissing) run.RemoveOldReport(reportPath);
  if (unchecked.count > 0) run.TellFailure(unchecked.Line());
}
