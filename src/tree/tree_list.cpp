#include "tree/tree_list.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "dos/cp932.h"
#include "lib/s_en.h"
#include "lib/s_str.h"

namespace {

constexpr std::size_t kTreeRecordSize = 16;
constexpr std::size_t kLevels = 16;

// The end of `text` without its trailing ASCII and full-width spaces,
// walking by characters so that a second byte 0x81 is never taken for the
// start of a full-width space.
std::size_t EndWithoutTrailingSpaces(const std::string& text) {
  // Only a text ending in a space or in the second byte of a full-width
  // one can lose anything.
  if (text.empty() || (text.back() != ' ' && text.back() != '\x40')) return text.size();
  std::size_t end = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    const bool pair = IsLeadByte(c) && i + 1 < text.size();
    const bool space = pair ? (c == 0x81 && text[i + 1] == '\x40') : c == ' ';
    i += pair ? 2 : 1;
    if (!space) end = i;
  }
  return end;
}

// Consumes the rest of a line end whose CR has just been read.
void SkipLineFeed(RunContext& run, FileNumber list) {
  char c;
  if (run.PeekByte(list, c) && c == '\n') run.ReadByte(list, c);
}

// Skips to the end of the current field: past the next comma or line end.
void SkipRestOfField(RunContext& run, FileNumber list) {
  char c;
  while (run.ReadByte(list, c)) {
    if (c == ',' || c == '\n') return;
    if (c == '\r') {
      SkipLineFeed(run, list);
      return;
    }
  }
}

// The bytes from `i` on end a line at the CR there: its place past the CR
// and the LF that may follow it.
std::size_t PastLineEnd(const char* p, std::size_t i) { return p[i + 1] == '\n' ? i + 2 : i + 1; }

// Whether one of the eight bytes at `at` is a comma, an LF or a CR.
bool HoldsFieldEnd(const char* at) {
  constexpr std::uint64_t kEach = 0x0101010101010101ULL;
  std::uint64_t w;
  std::memcpy(&w, at, 8);
  auto zeroByte = [](std::uint64_t x) { return (x - kEach) & ~x & (kEach * 0x80); };
  return (zeroByte(w ^ (kEach * ',')) | zeroByte(w ^ (kEach * '\n')) | zeroByte(w ^ (kEach * '\r'))) != 0;
}

// The field of a line that lies whole in the bytes read ahead, taken as the
// byte-by-byte reading below would take it, and consumed at once; false
// (nothing consumed) when the line runs past those bytes.
bool TakeBufferedField(RunContext& run, FileNumber list, std::string& value) {
  const std::string_view ahead = run.BufferedBytes(list);
  const char* p = ahead.data();
  // Every byte up to this LF is there, so each scan below stops at it at
  // the latest, and a CR before it has its next byte there.
  if (ahead.empty() || !std::memchr(p, '\n', ahead.size())) return false;
  std::size_t i = 0;
  while (p[i] == ' ') ++i;
  std::size_t used = 0;
  if (p[i] == '"') {
    const std::size_t start = ++i;
    for (;; ++i) {
      const char c = p[i];
      if (c == '"' || c == '\n' || c == '\r') {
        value.assign(p + start, i - start);
        if (c == '\n') used = i + 1;
        if (c == '\r') used = PastLineEnd(p, i);
        if (c != '"') break;
        // The rest of the field after the closing quote goes.
        for (++i;; ++i) {
          if (p[i] == ',' || p[i] == '\n') {
            used = i + 1;
            break;
          }
          if (p[i] == '\r') {
            used = PastLineEnd(p, i);
            break;
          }
        }
        break;
      }
    }
  } else {
    const std::size_t start = i;
    // Eight bytes at a time while they hold no comma, LF or CR.
    while (i + 8 <= ahead.size() && !HoldsFieldEnd(p + i)) i += 8;
    for (;; ++i) {
      const char c = p[i];
      if (c == ',' || c == '\n' || c == '\r') {
        value.assign(p + start, i - start);
        used = c == '\r' ? PastLineEnd(p, i) : i + 1;
        break;
      }
    }
    value.resize(EndWithoutTrailingSpaces(value));
  }
  run.SkipBytes(list, used);
  return true;
}

}  // namespace

std::string TreeListFailureMessage(const dos::Path& path) {
  // The list is made under a name of its own beside `path`: the message
  // names the folder, never a file that was not the one tried.
  dos::Path folder = dos::TemporaryNameNear(path, false, "treedata.kvd").folder;
  if (folder.empty()) folder = ".";
  return dos::Sjis("DEVAZU: 作業ファイルをフォルダ ") + ShownPath(folder) +
         dos::Sjis(" に作成できません。環境変数 TMP に書き込めるフォルダを設定してください。");
}

std::string DriveRoot(char drive) { return (drive != 0 ? std::string(1, drive) : std::string()) + ":\\"; }

TreeList BuildTreeList(RunContext& run, char drive, const dos::Path& near) {
  // The tree list is made anew under a name of its own: an old one, another
  // run's, or anything planted at its name is never touched.
  TreeList made;
  made.root = DriveRoot(drive);
  const std::string treeFile = made.root + "korutree.dat";

  const int probeFailure = run.ProbeFile(treeFile);
  if (probeFailure != 0) {
    static const std::string notFound = dos::Sjis("KORUTREE.DAT がみつかりません");
    ConsoleText("\x07");
    ConsoleLine(made.root + notFound);
    // Why, where the console line cannot tell: a drive not set up, or a
    // tree file that is there but may not be read.
    const char letter = made.root[0];
    const std::string drive = letter >= 'A' && letter <= 'Z' ? DriveProblemLine(letter) : std::string();
    if (!drive.empty()) {
      ErrorLine(drive);
    } else if (probeFailure == dos::kAccess) {
      ErrorLine(UnreadableLine(treeFile));
    }
    return made;
  }

  FileNumber tree = run.OpenFile(treeFile, dos::OpenMode::kReadBinary).file;
  FileNumber list = 0;
  try {
    list = run.OpenTemporary(near, dos::TempKind::kPrivate, made.path).file;
  } catch (const FatalFailure& f) {
    // A temporary folder that may not be written is a matter of TMP, which
    // the message tells how to set, not a fault of the disk.
    if (f.number != dos::kWriteProtected) throw;
  }
  if (list == 0) throw ProgramFailure{TreeListFailureMessage(near)};

  // Record 1 says nothing this program uses.
  std::string record;
  run.ReadBytes(tree, kTreeRecordSize, record);

  // The records stand in pre-order, so a folder's path is the names last
  // seen at the levels above it.
  std::array<std::string, kLevels> levelNames;
  const std::string nul(1, '\0');
  std::string line;
  for (;;) {
    run.ReadBytes(tree, kTreeRecordSize, record);
    if (record.size() < kTreeRecordSize) break;  // a trailing piece is no record
    const std::size_t level = static_cast<unsigned char>(record[kTreeRecordSize - 1]) & 0x0F;
    levelNames[level] = TextBefore(record, nul);
    line = made.root;
    for (std::size_t n = 1; n <= level; ++n) line.append(levelNames[n]).append(1, '\\');
    run.WriteLine(list, line);
  }
  run.CloseFile(tree);
  run.CloseFile(list);
  made.built = true;
  return made;
}

bool FolderOnDrive(const std::string& folder, const std::string& root) {
  return !root.empty() && folder.compare(0, root.size(), root) == 0;
}

std::string ReadFolderText(RunContext& run, FileNumber list) {
  std::string value;
  ReadFolderText(run, list, value);
  return value;
}

void ReadFolderText(RunContext& run, FileNumber list, std::string& value) {
  char c;
  if (!run.PeekByte(list, c)) run.TrapOnFile(list, dos::kPastEnd);
  value.clear();
  if (TakeBufferedField(run, list, value)) return;

  while (run.PeekByte(list, c) && c == ' ') run.ReadByte(list, c);

  if (run.PeekByte(list, c) && c == '"') {
    run.ReadByte(list, c);
    while (run.ReadByte(list, c)) {
      if (c == '"') {
        SkipRestOfField(run, list);
        return;
      }
      if (c == '\n') return;
      if (c == '\r') {
        SkipLineFeed(run, list);
        return;
      }
      value += c;
    }
    return;
  }

  while (run.ReadByte(list, c)) {
    if (c == ',' || c == '\n') break;
    if (c == '\r') {
      SkipLineFeed(run, list);
      break;
    }
    value += c;
  }
  value.resize(EndWithoutTrailingSpaces(value));
}

void WalkTreeFolders(RunContext& run, FileNumber list, const std::string& root,
                     const std::function<void(const std::string& folder)>& visit) {
  static const std::string notOnDrive = dos::Sjis(" はこのドライブのフォルダではないので読みません。");
  std::string folder;
  do {
    ReadFolderText(run, list, folder);
    NormalizeFolderNameInPlace(folder, 2);
    if (!FolderOnDrive(folder, root)) {
      ErrorLine(dos::Sjis("DEVAZU: ツリーファイルのフォルダ名 ") + folder + notOnDrive);
      continue;
    }
    visit(folder);
  } while (!run.AtEnd(list));
}
