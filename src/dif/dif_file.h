// The directory information file KORU.DIF: a 107-byte header, then records
// back to back up to the end of the file. Its reader and writer keep every
// byte they do not interpret, so a record read and written back is the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "runtime/runtime.h"

struct DifHeader {
  std::string HeaderBlock;  // 25 bytes, not interpreted
  std::string HeaderWord;   // 2 bytes, not interpreted
  std::string FolderTitle;  // 80 bytes, NUL-padded
};

// A record. Its texts view bytes kept elsewhere: as read, the bytes its
// reader read ahead (or the reader's copy of a record that ran past them),
// which hold until the next read of that reader. They may be pointed
// elsewhere (a new title) before the record is written.
struct DifRecord {
  std::string_view EntryName;  // each text without its LF
  std::string_view EntryExtension;
  std::string_view EntryTitle;
  std::string_view InfoBytes;  // 8 bytes, not interpreted
  std::uint8_t FlagByte = 0;
  std::uint8_t KindByte = 0;
  std::uint8_t TailByte = 0;   // not interpreted
  std::uint8_t MarkByte = 0;
  bool HasTailByte = false;    // false when the file ended before it
  bool HasMarkByte = false;
  // The record's bytes as read when it lay whole in the bytes read ahead,
  // else empty.
  std::string_view Bytes;
  // Read by DifReader::NextKept: true when a text of the record is kept
  // only in part; then the record's place in its file and its texts' whole
  // lengths follow.
  bool Cut = false;
  std::uint64_t Offset = 0;
  std::uint64_t NameLength = 0, ExtensionLength = 0, TitleLength = 0;
};

// What DifReader::NextKept keeps of each text of a record that runs past the
// bytes read ahead.
constexpr std::size_t kKeptTextBytes = 64 * 1024;

// What DifReader::Next found.
enum class DifRead {
  kRecord,    // a record
  kEnd,       // the end of the records: no byte where a name would begin
  kTrailingBytes,  // the end of the records, after bytes that hold no LF
  kCutShort,  // the file ends inside a record's name, extension or title
};

// Reads the records of a file, after its header, one after the other.
class DifReader {
 public:
  DifReader(RunContext& run, FileNumber file) : run_(run), file_(file) {}
  // Reads the next record into `record`. A file that ends after a record's
  // title but before its flag or kind byte is fatal failure 62.
  DifRead Next(DifRecord& record);
  // The same in bounded memory, whatever a text's length: of a record that
  // runs past the bytes read ahead, at most kKeptTextBytes of each text are
  // kept, and of the title with `titleWithoutTabs` only the characters that
  // are no tab (as the listing shows it).
  DifRead NextKept(DifRecord& record, bool titleWithoutTabs);
  // Writes a record NextKept read (without tabs left out) to `to`: the texts
  // of a cut one, its name and extension as read and its title unless
  // pointed elsewhere, are read from the file again and copied through.
  void WriteKept(FileNumber to, const DifRecord& record);

 private:
  DifRead ReadByBytes(DifRecord& record);
  DifRead ReadFixedBytes(DifRecord& record);

  RunContext& run_;
  FileNumber file_;
  // A record that runs past the bytes read ahead is read into these.
  std::string name_, extension_, title_, fixed_;
};

// The record at the start of `bytes` (read ahead of a file, not consumed)
// when it lies whole there: its length, else 0.
std::size_t TakeDifRecord(std::string_view bytes, DifRecord& record);

// Whether the reports list a record of this kind, and the merge gives it a
// description: kinds 3 and 4.
inline bool IsListed(std::uint8_t kindByte) { return kindByte == 3 || kindByte == 4; }

// Reads 25, 2 and 80 bytes; a shorter file gives shorter fields.
DifHeader ReadDifHeader(RunContext& run, FileNumber file);
// The same into `header`, whose room is kept.
void ReadDifHeader(RunContext& run, FileNumber file, DifHeader& header);
void WriteDifHeader(RunContext& run, FileNumber file, const DifHeader& header);
// A record left as it was read goes out as the bytes it was read from.
void WriteDifRecord(RunContext& run, FileNumber file, const DifRecord& record);

// The five-character attribute column of a flag byte: W or D, D, H, O, I.
std::string AttributeColumn(std::uint8_t flagByte);
// The same five characters, put at `column`.
inline void PutAttributeColumn(std::uint8_t flag, char* column) {
  // Bit 3's "D" takes the place of bit 2's "W"; bits 4 and 7 show nothing.
  column[0] = " WDD"[(flag >> 2) & 3];
  column[1] = " D"[flag & 1];
  column[2] = " H"[(flag >> 1) & 1];
  column[3] = " O"[(flag >> 5) & 1];
  column[4] = " I"[(flag >> 6) & 1];
}

// The folder title as the reports show it: FolderTitle up to its first NUL.
std::string FolderTitleText(const DifHeader& header);
void FolderTitleText(const DifHeader& header, std::string& title);
