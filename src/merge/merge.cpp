#include "merge/merge.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dif/dif_file.h"
#include "dos/cp932.h"
#include "dos/search.h"
#include "lib/s_date.h"
#include "lib/s_time.h"
#include "runtime/runtime.h"
#include "merge/candidates.h"
#include "merge/iff_reader.h"
#include "merge/name_index.h"

namespace {

// Ends the run before KORU.DIF is touched: one line on standard error.
[[noreturn]] void KeepCatalogue(const char* what) {
  std::string text = std::string("DEVAZU: ") + what + "KORU.DIF は変更していません。";
  throw ProgramFailure{dos::Sjis(text.c_str())};
}

// The second line of a description file, in Shift-JIS (it holds no LF, which
// would end the title early in the catalogue); nullopt when the file cannot
// be read or its UTF-8 does not convert.
// The next record of the catalogue the merge reads, the dry run's and the
// real one's alike; false after the last. A catalogue that cannot be read
// whole is never replaced.
bool NextRecord(RunContext& run, DifReader& reader, DifRecord& record) {
  const DifRead read = reader.NextKept(record, false);
  if (run.LastError != 0) KeepCatalogue("KORU.DIF を読めません。");
  if (read == DifRead::kEnd) return false;
  if (read == DifRead::kCutShort) KeepCatalogue("KORU.DIF がレコードの途中で終わっています。");
  if (read == DifRead::kTrailingBytes) {
    // Carrying on would drop them from the new catalogue.
    throw ProgramFailure{dos::Sjis("DEVAZU: ") + ShownPath("koru.dif") +
                         dos::Sjis(" の最後のレコードの後に LF のないバイトがあります。"
                                   "KORU.DIF は変更していません。")};
  }
  return true;
}

// Only records of kind 3 or 4 take a description. A name kept only in part
// is longer than any candidate's name, so none contains it.
bool TakesDescription(const DifRecord& record) {
  return IsListed(record.KindByte) && !(record.Cut && record.NameLength > record.EntryName.size());
}

std::optional<std::string> ReadDescription(RunContext& run, const std::string& name) {
  const int noted = run.LastError;
  run.LastError = 0;
  std::optional<std::string> description;
  FileNumber file = run.OpenFile(name, dos::OpenMode::kRead).file;
  if (file != 0) {
    std::string first, line;
    if (ReadDescriptionLine(run, file, first) && ReadDescriptionLine(run, file, line) && run.LastError == 0) {
      description = DescriptionInShiftJis(run, name, first, std::move(line));
    }
    run.CloseFile(file);
  }
  run.LastError = noted;
  return description;
}

// What is known of each candidate's description, read once and reused for
// every record it describes: not read yet, not readable, or where it stands
// in one text of them all, each ended by an LF (which no description holds).
class Descriptions {
 public:
  static constexpr std::size_t kUnread = SIZE_MAX, kUnreadable = SIZE_MAX - 1;
  explicit Descriptions(std::size_t count) : at_(count + 1, kUnread) {}
  bool Read(int i) const { return at_[i] != kUnread; }
  void Keep(int i, const std::optional<std::string>& description) {
    if (!description) {
      at_[i] = kUnreadable;
      return;
    }
    at_[i] = text_.size();
    text_ += *description;
    text_ += '\n';
  }
  // The description of candidate i; false when it could not be read.
  bool Get(int i, std::string_view& description) const {
    if (at_[i] == kUnreadable) return false;
    const std::size_t end = text_.find('\n', at_[i]);
    description = std::string_view(text_).substr(at_[i], end - at_[i]);
    return true;
  }

 private:
  std::vector<std::size_t> at_;
  std::string text_;
};

// The dry run: every record the merge would change, told on the console
// (the catalogue, the record, its old title and its new one), nothing
// written. The records and descriptions are found as the merge finds them.
void PreviewMerge(RunContext& run, FileNumber in, std::int16_t count) {
  run.LastError = 0;
  run.WorkTitle = ReadDifHeader(run, in).FolderTitle;
  if (run.LastError != 0) KeepCatalogue("KORU.DIF を読めません。");
  ConsoleLine("");
  NameIndex index;
  BuildNameIndex(run.NameList, count, index);
  Descriptions descriptions(static_cast<std::size_t>(count));
  const std::string catalogue = ShownPath("koru.dif");
  DifReader reader(run, in);
  DifRecord record;
  std::string name, candidate;
  int changed = 0;
  while (NextRecord(run, reader, record)) {
    const bool described = TakesDescription(record);
    if (!described) continue;
    name.assign(record.EntryName);
    const int i = FindCandidate(index, name);
    if (i < 0) continue;
    candidate.assign(run.NameList[i]);
    if (!descriptions.Read(i)) descriptions.Keep(i, ReadDescription(run, candidate));
    std::string_view description;
    if (!descriptions.Get(i, description)) {
      ErrorLine("DEVAZU: " + candidate + dos::Sjis(" を読めません。説明を入れずにそのまま残します: ") + name);
      continue;
    }
    std::string shown = name;
    if (!record.EntryExtension.empty()) shown += "." + std::string(record.EntryExtension);
    ConsoleLine(catalogue + " " + shown + dos::Sjis(" ← ") + candidate);
    // An empty title leaves no space at the end of its line.
    const auto labelled = [](const char* label, std::string_view title) {
      return title.empty() ? dos::Sjis(label) : dos::Sjis(label) + " " + std::string(title);
    };
    ConsoleLine(labelled("  旧:", record.EntryTitle));
    ConsoleLine(labelled("  新:", description));
    ConsoleLine("");
    ++changed;
  }
  run.CloseFile(in);
  ConsoleLine(dos::Sjis("試しに実行しました（--dry-run）: ") + std::to_string(changed) +
              dos::Sjis(" 件のレコードが変わります。何も書き込んでいません。"));
}

}  // namespace

void MergeDescriptions(RunContext& run, bool newerOnly, bool dryRun) {
  // One merge at a time in a folder: a second waits here, then merges into
  // the catalogue the first left (its time stamp included).
  // A lock the file system cannot give leaves the merge undone: run unlocked,
  // two merges would remove each other's koru.tmp.
  // A dry run only reads: it takes no lock.
  if (const int locked = dryRun ? dos::kOk : run.LockFolder("."); locked != dos::kOk) {
    throw ProgramFailure{dos::Sjis("DEVAZU: このフォルダをロックできないので統合しません: ") + FailureText(locked) +
                         dos::Sjis("（エラー ") + std::to_string(locked) +
                         dos::Sjis("）。KORU.DIF は変更していません。")};
  }
  std::string found;
  const std::int16_t missing = FindFirstEntry("KORU.DIF", found);
  RestoreTransferArea();
  if (missing != 0) {
    ConsoleLine(dos::Sjis("KORU.DIF が見つかりません。"));
    return;
  }
  // The reference time stamp of /IFF2 is the catalogue's own.
  std::string date = FoundDate;
  std::string time = FoundTime;
  run.ReferenceDay = DateToDayNumber(date);
  run.ReferenceSeconds = TimeToSeconds(time);

  ConsoleLine(dos::Sjis(".IFFファイルを検索中....."));
  std::int16_t count = 1;
  run.NameList = NameTable(1);
  run.NameList.push_back("*.IFF");
  if (!newerOnly) {
    ExpandPatterns(count, run.NameList);
  } else {
    ExpandNewerPatterns(count, run.NameList, run.ReferenceDay, run.ReferenceSeconds);
  }
  if (count == 0) {
    ConsoleLine(dos::Sjis("処理対象となる .IFF ファイルがありませんでした。"));
    return;
  }

  // A catalogue under a second name, or one that is a link, would be split
  // from its other names by the replacement: it is left alone.
  dos::FileIdentity entry;
  if (run.IdentifyFile("koru.dif", entry)) {
    if (entry.isLink) KeepCatalogue("KORU.DIF はシンボリックリンクなので統合しません。");
    if (entry.links > 1 && !entry.isFolder) KeepCatalogue("KORU.DIF にはほかの名前（ハードリンク）があるので統合しません。");
  }

  // KORU.DIF stays as it is until koru.tmp holds the whole new catalogue.
  FileNumber in = run.OpenFile("koru.dif", dos::OpenMode::kReadBinary).file;
  if (in == 0) KeepCatalogue("KORU.DIF を開けません。");
  // The catalogue as it is read: replaced only if it is still so at the end.
  dos::FileIdentity read;
  if (!run.IdentifyOpenFile(in, read) || read.device != entry.device || read.inode != entry.inode) {
    KeepCatalogue("KORU.DIF を開けません。");
  }
  if (dryRun) {
    PreviewMerge(run, in, count);
    return;
  }
  // And told of another program that opens it for writing from now up to
  // the replacement, so that not even a write in its last instant is lost
  // (where the host cannot tell, the check of the identity is all there is).
  run.WatchWriters(in);
  // A koru.tmp left by an earlier run goes (the entry itself, never what a
  // link there points to, whatever its permission bits), and the new one is
  // made afresh.
  run.RemoveTemporary("koru.tmp");
  // Noted before it is made: whatever ends the run from here on (the STOP
  // key is acted on right after the file is made) removes it.
  run.NotePendingTemporary("koru.tmp");
  FileNumber out = run.OpenFile("koru.tmp", dos::OpenMode::kCreateNew).file;
  if (out == 0) {
    run.ForgetPendingTemporary("koru.tmp");
    KeepCatalogue("koru.tmp を作成できません。");
  }

  // From here on a failure the trap notes, reading or writing, keeps the
  // catalogue as it is.
  run.LastError = 0;
  DifHeader header = ReadDifHeader(run, in);
  run.WorkTitle = header.FolderTitle;
  if (run.LastError != 0) KeepCatalogue("KORU.DIF を読めません。");
  WriteDifHeader(run, out, header);
  if (run.LastError != 0) KeepCatalogue("koru.tmp に書き込めません。");

  ConsoleLine("");
  ConsoleLine(dos::Sjis("データ修正中....."));

  NameIndex index;
  BuildNameIndex(run.NameList, count, index);
  Descriptions descriptions(static_cast<std::size_t>(count));
  static const std::string notReadable = dos::Sjis(" を読めません。説明を入れずにそのまま残します: ");

  DifReader reader(run, in);
  DifRecord record;
  std::string name, shown, candidate;
  while (NextRecord(run, reader, record)) {
    const bool described = TakesDescription(record);
    if (described) name.assign(record.EntryName);
    const int i = described ? FindCandidate(index, name) : -1;
    if (i >= 0) {
      candidate.assign(run.NameList[i]);
      if (!descriptions.Read(i)) descriptions.Keep(i, ReadDescription(run, candidate));
      std::string_view description;
      if (descriptions.Get(i, description)) {
        ConsoleLine(candidate);
        shown.assign(description);
        ConsoleLine(shown);
        ConsoleLine("");
        record.EntryTitle = description;
        record.FlagByte |= 0x60;
        record.MarkByte = 0x05;
      } else {
        ErrorLine("DEVAZU: " + candidate + notReadable + name);
      }
    }
    reader.WriteKept(out, record);
    if (run.LastError != 0) KeepCatalogue("koru.tmp に書き込めません。");
  }

  // What koru.tmp is, so that a message never points at one that has gone.
  dos::FileIdentity written;
  const bool identified = run.IdentifyOpenFile(out, written);
  run.SyncFile(out);
  run.CloseFile(out);
  if (run.LastError != 0) KeepCatalogue("koru.tmp に書き込めません。");
  CheckStopKey();
  dos::ReplaceOptions options;
  options.durable = true;
  options.keepOwnership = true;
  options.expected = &read;
  // The catalogue read stays open, and watched, through the replacement.
  const int failure = run.ReplaceFile("koru.tmp", "koru.dif", options, in);
  // Only read: closing it cannot lose a byte, and a failure to close it
  // must not make a run that replaced the catalogue look as if it had not.
  try {
    run.CloseFile(in);
  } catch (const FatalFailure&) {
  }
  if (failure == dos::kOk) {
    run.ForgetPendingTemporary("koru.tmp");
  } else if (failure == dos::kWrittenAside) {
    run.ForgetPendingTemporary("koru.tmp");
    throw ProgramFailure{dos::Sjis(
        "DEVAZU: KORU.DIF が置き換えの瞬間にほかのプログラムに変更されました。そのプログラムが書き込んだ内容は "
        "KORU.DIF か koru.tmp にあります。koru.tmp は消さずに残してあります。")};
  } else if (failure == dos::kChangedMeanwhile) {
    // koru.tmp goes with the other pending files at the end of the run.
    throw ProgramFailure{dos::Sjis(
        "DEVAZU: KORU.DIF が統合の間にほかのプログラムに変更されたので置き換えませんでした。KORU.DIF "
        "はそのプログラムが残したままです。")};
  } else {
    dos::FileIdentity now;
    const int noted = run.LastError;
    const bool kept = identified && run.IdentifyFile("koru.tmp", now) && now.device == written.device &&
                      now.inode == written.inode && !now.isLink;
    run.LastError = noted;
    if (!kept) {
      throw ProgramFailure{dos::Sjis("DEVAZU: KORU.DIF を置き換えられません: ") + FailureText(failure) +
                           dos::Sjis("（エラー ") + std::to_string(failure) +
                           dos::Sjis("）。KORU.DIF は変更していません。新しい内容の koru.tmp はなくなっています。")};
    }
    // The whole new catalogue stays for the user to put in place.
    run.ForgetPendingTemporary("koru.tmp");
    if (failure == dos::kFileExists) {
      throw ProgramFailure{dos::Sjis(
          "DEVAZU: KORU.DIF は書き込み禁止なので置き換えられません。KORU.DIF は変更していません。新しい内容は "
          "koru.tmp に残してあります。")};
    }
    throw ProgramFailure{dos::Sjis("DEVAZU: KORU.DIF を置き換えられません: ") + FailureText(failure) +
                         dos::Sjis("（エラー ") + std::to_string(failure) +
                         dos::Sjis("）。KORU.DIF は変更していません。新しい内容は koru.tmp に残してあります。")};
  }
}
