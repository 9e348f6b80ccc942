#include "check/check.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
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

// Texts of an entry are held up to this length each. A path with a longer
// text names no file any host has (a host path is a few KiB at most): it is
// missing. A longer text is read again from the list, piece by piece, where
// it is shown or written, so that memory stays bounded whatever its length.
constexpr std::size_t kHeldText = 1 << 20;

// Where a text lies in the list.
struct Span {
  std::uint64_t at = 0, length = 0;
};

// Reads a text up to its LF (which ends it and is not part of it), handing
// its bytes to `take` piece by piece; false when the list ends first.
template <typename Take>
bool ReadText(RunContext& run, FileNumber list, Span& span, Take take) {
  span.at = run.FilePosition(list);
  span.length = 0;
  for (;;) {
    const std::string_view bytes = run.BufferedBytes(list);
    if (bytes.empty()) return false;
    const void* lf = std::memchr(bytes.data(), '\n', bytes.size());
    const std::size_t n =
        lf ? static_cast<std::size_t>(static_cast<const char*>(lf) - bytes.data()) : bytes.size();
    take(bytes.substr(0, n));
    span.length += n;
    run.SkipBytes(list, n + (lf ? 1 : 0));
    if (lf) return true;
  }
}

// Keeps a text up to kHeldText bytes; `over` tells that it is longer.
void Hold(std::string& text, std::string_view piece, bool& over) {
  const std::size_t room = kHeldText - std::min(kHeldText, text.size());
  text.append(piece.substr(0, room));
  if (piece.size() > room) over = true;
}

// A text too long to hold, written out in pieces that each end on a whole
// character (a lead byte at a piece's end waits for its second byte), its
// leading blanks dropped where it is a path.
template <typename Out>
class Pieces {
 public:
  Pieces(Out out, bool dropBlanks) : out_(out), leading_(dropBlanks) {}
  void Add(std::string_view piece) {
    std::size_t i = 0;
    while (leading_ && i < piece.size()) {
      const unsigned char c = static_cast<unsigned char>(piece[i]);
      if (held81_) {
        held81_ = false;
        if (c == 0x40) {
          ++i;
          continue;
        }
        leading_ = false;
        Put("\x81");
      } else if (c == ' ') {
        ++i;
      } else if (c == 0x81) {
        held81_ = true;
        ++i;
      } else {
        leading_ = false;
      }
    }
    Put(piece.substr(i));
  }
  void End() {
    if (held81_) Put("\x81");
    held81_ = false;
    out_(std::string_view(pending_));
    pending_.clear();
  }

 private:
  void Put(std::string_view bytes) {
    for (const char c : bytes) afterLead_ = !afterLead_ && dos::IsLeadByte(static_cast<unsigned char>(c));
    pending_.append(bytes);
    if (pending_.size() < kPiece) return;
    const std::size_t whole = pending_.size() - (afterLead_ ? 1 : 0);
    out_(std::string_view(pending_).substr(0, whole));
    pending_.erase(0, whole);
  }
  static constexpr std::size_t kPiece = 64 * 1024;
  Out out_;
  std::string pending_;
  bool leading_, held81_ = false, afterLead_ = false;
};

// Hands the spans of the list, read again, to `pieces`; the list is read
// on from where it was afterwards.
template <typename P>
void ReadAgain(RunContext& run, FileNumber list, std::initializer_list<Span> spans, P& pieces) {
  const std::uint64_t back = run.FilePosition(list);
  for (const Span& span : spans) {
    run.SeekFile(list, span.at);
    for (std::uint64_t left = span.length; left > 0;) {
      const std::string_view bytes = run.BufferedBytes(list);
      if (bytes.empty()) break;
      const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, bytes.size()));
      pieces.Add(bytes.substr(0, n));
      run.SkipBytes(list, n);
      left -= n;
    }
  }
  pieces.End();
  run.SeekFile(list, back);
}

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

// The stem of the .eck report, so that the report stands beside the list
// under the same reading of its name. A name typed in UTF-8 that the
// locale left as it was (a C locale) found the list by those very bytes;
// taken as Shift-JIS, the report's would be made under other ones. Such a
// stem is converted, so that the report's host name is those bytes again.
std::string ReportStem(const std::string& stem) {
  const bool ascii = std::all_of(stem.begin(), stem.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
  std::string sjis;
  if (ascii || !dos::Utf8ToCp932(stem, sjis)) return stem;
  return sjis;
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
  const std::string reportPath = ReportStem(stem) + ".eck";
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
  Span spans[6];
  auto toConsole = [](std::string_view bytes) { ConsoleText(std::string(bytes)); };
  auto toReport = [&run, &report](std::string_view bytes) { run.WriteReportText(report, bytes); };
  for (;;) {
    bool over[6] = {};
    if (!TakeWholeEntry(run, list, texts, tail)) {
      // Not all in the read-ahead (a long entry, or one cut short by the end
      // of the list): text by text, each held only up to kHeldText bytes.
      for (std::string& text : texts) text.clear();
      auto holdText = [&](int i) { return [&, i](std::string_view piece) { Hold(texts[i], piece, over[i]); }; };
      auto pass = [](std::string_view) {};
      if (!ReadText(run, list, spans[0], holdText(0))) break;
      ReadText(run, list, spans[1], pass);
      ReadText(run, list, spans[2], holdText(2));
      ReadText(run, list, spans[3], holdText(3));
      ReadText(run, list, spans[4], pass);
      ReadText(run, list, spans[5], holdText(5));
      run.ReadBytes(list, 10, tail);
    }
    const bool longPath = over[0] || over[2] || over[3];

    int failure = dos::kFileNotFound;
    if (longPath) {
      Pieces shownPieces(toConsole, true);
      ReadAgain(run, list, {spans[0], spans[2], spans[3]}, shownPieces);
      ConsoleText(kEmptyLine);
    } else {
      path.assign(texts[0]).append(texts[2]).append(texts[3]);
      DropLeadingBlanks(path);
      shown.assign(path).append(1, '\n');
      ConsoleText(shown);
      // Only whether the file is there counts: it is looked for, not opened.
      failure = run.LocateFile(path);
    }
    if (failure == dos::kFileNotFound || failure == dos::kPathNotFound) {
      ConsoleText(kMissingLine);
      ConsoleText(kEmptyLine);
      if (longPath) {
        Pieces reported(toReport, true);
        ReadAgain(run, list, {spans[0], spans[2], spans[3]}, reported);
        run.WriteReportLine(report, std::string());
      } else {
        run.WriteReportLine(report, path);
      }
      if (over[5]) {
        Pieces note(toReport, false);
        ReadAgain(run, list, {spans[5]}, note);
        run.WriteReportLine(report, std::string());
      } else {
        run.WriteReportLine(report, texts[5]);
      }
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
