// The directory information file KORU.DIF: a 107-byte header, then records
// back to back up to the end of the file. Its readers and writer keep every
// byte they do not interpret, so a record read and written back is the same.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "main/runtime.h"

struct DifHeader {
  std::string HeaderBlock;  // 25 bytes, not interpreted
  std::string HeaderWord;   // 2 bytes, not interpreted
  std::string FolderTitle;  // 80 bytes, NUL-padded
};

struct DifRecord {
  std::string EntryName;       // each text without its LF
  std::string EntryExtension;
  std::string EntryTitle;
  std::string InfoBytes;       // 8 bytes, not interpreted
  std::uint8_t FlagByte = 0;
  std::uint8_t KindByte = 0;
  std::uint8_t TailByte = 0;   // not interpreted
  std::uint8_t MarkByte = 0;
  bool HasTailByte = false;    // false when the file ended before it
  bool HasMarkByte = false;
};

// A record as read, its texts viewing the bytes read ahead of its file: they
// hold until the next read from that file. The fields may be pointed
// elsewhere (a new title) before the record is written.
struct DifRecordView {
  std::string_view EntryName;
  std::string_view EntryExtension;
  std::string_view EntryTitle;
  std::string_view InfoBytes;
  std::uint8_t FlagByte = 0;
  std::uint8_t KindByte = 0;
  std::uint8_t TailByte = 0;
  std::uint8_t MarkByte = 0;
  bool HasTailByte = false;
  bool HasMarkByte = false;
  // The record's bytes as read when it lay whole in the bytes read ahead,
  // else empty.
  std::string_view Bytes;
  // A record that runs past the bytes read ahead is read into here, and the
  // texts view this copy.
  DifRecord crossing;
  // Read by ReadDifRecordKept: true when a text of the record is kept only
  // in part; then the record's place in its file and its texts' whole
  // lengths follow.
  bool Cut = false;
  std::uint64_t Offset = 0;
  std::uint64_t NameLength = 0, ExtensionLength = 0, TitleLength = 0;
};

// What ReadDifRecordKept keeps of each text of a record that runs past the
// bytes read ahead.
constexpr std::size_t kKeptTextBytes = 64 * 1024;

// What ReadDifRecord found.
enum class DifRead {
  kRecord,    // a record
  kEnd,       // the end of the records: no byte where a name would begin
  kTrailingBytes,  // the end of the records, after bytes that hold no LF
  kCutShort,  // the file ends inside a record's name, extension or title
};

// Reads 25, 2 and 80 bytes; a shorter file gives shorter fields.
DifHeader ReadDifHeader(FileNumber file);
// Reads the next record into `record`. A file that ends after a record's
// title but before its flag or kind byte is fatal failure 62.
DifRead ReadDifRecord(FileNumber file, DifRecord& record);
// The same, without copying the texts of a record that lies whole in the
// bytes read ahead.
DifRead ReadDifRecord(FileNumber file, DifRecordView& record);
// The same in bounded memory, whatever a text's length: of a record that
// runs past the bytes read ahead, at most kKeptTextBytes of each text are
// kept, and of the title with `titleWithoutTabs` only the characters that
// are no tab (as the listing shows it).
DifRead ReadDifRecordKept(FileNumber file, DifRecordView& record, bool titleWithoutTabs);
// The record at the start of `bytes` (read ahead of a file, not consumed)
// when it lies whole there: its length, else 0.
std::size_t TakeDifRecord(std::string_view bytes, DifRecordView& record);
void WriteDifHeader(FileNumber file, const DifHeader& header);
void WriteDifRecord(FileNumber file, const DifRecord& record);
void WriteDifRecord(FileNumber file, const DifRecordView& record);
// Writes a record read by ReadDifRecordKept from `from` (without tabs left
// out): the texts of a cut one, its name and extension as read and its
// title unless given anew, are read there again and copied through.
void WriteDifRecord(FileNumber file, const DifRecordView& record, FileNumber from);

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
