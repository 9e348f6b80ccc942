#include "dos/search.h"

#include "dos/entry_time.h"
#include "dos/platform.h"

std::string FoundTime;
std::string FoundDate;
std::uint8_t SearchBuffer[kSearchRecordSize + 256] = {};

namespace {

// Where SearchBuffer lives in the program's memory: its data segment and the
// buffer's offset in it.
constexpr std::uint16_t kDataSegment = 0x1A2B;
constexpr std::uint16_t kSearchBufferOffset = 0x0400;
// Asks for ordinary files and folders.
constexpr std::uint16_t kFilesAndFolders = 0x0010;
// Offsets in the result record.
constexpr std::size_t kTimeWordAt = 22;
constexpr std::size_t kDateWordAt = 24;
constexpr int kNamePosition = 31;  // 1-based: offset 30

// The transfer area that was current when FindFirstEntry last ran.
std::uint16_t SavedAreaSegment = 0;
std::uint16_t SavedAreaOffset = 0;

// The serial of the platform SearchBuffer was made known to. A platform put
// in later (a test's) learns of it on its first search, even one built where
// an earlier one lived.
std::uint64_t registeredWith = 0;

void MakeSearchBufferKnown() {
  dos::Platform& host = dos::Host();
  if (registeredWith == host.serial) return;
  host.RegisterArea(kDataSegment, kSearchBufferOffset, SearchBuffer, sizeof SearchBuffer);
  registeredWith = host.serial;
}

std::string BytesAt(std::size_t offset, std::size_t count) {
  return std::string(reinterpret_cast<const char*>(SearchBuffer + offset), count);
}

// Steps 4 to 7 of a search call: the outputs from the record as it stands.
std::int16_t TakeResult(bool carry, std::string& foundName) {
  FoundTime = EntryTimeText(BytesAt(kTimeWordAt, 2));
  FoundDate = EntryDateText(BytesAt(kDateWordAt, 2));
  foundName = TextUpToNul(BytesAt(0, sizeof SearchBuffer), kNamePosition);
  return carry ? 1 : 0;
}

}  // namespace

std::int16_t FindFirstEntry(const std::string& pattern, std::string& foundName) {
  GetTransferArea(SavedAreaSegment, SavedAreaOffset);
  MakeSearchBufferKnown();
  SetTransferArea(kDataSegment, kSearchBufferOffset);
  std::string asciiz = pattern;
  asciiz += '\0';
  const bool carry = dos::Host().FindFirst(asciiz, kFilesAndFolders);
  return TakeResult(carry, foundName);
}

std::int16_t FindNextEntry(std::string& foundName) {
  const bool carry = dos::Host().FindNext();
  return TakeResult(carry, foundName);
}

void RestoreTransferArea() { SetTransferArea(SavedAreaSegment, SavedAreaOffset); }

void GetTransferArea(std::uint16_t& segment, std::uint16_t& offset) {
  dos::Host().GetTransferArea(segment, offset);
}

void SetTransferArea(std::uint16_t segment, std::uint16_t offset) {
  dos::Host().SetTransferArea(segment, offset);
}

std::string TextUpToNul(const std::string& text, int start) {
  // Positions before the first byte start the scan at the first byte.
  const std::size_t from = start < 1 ? 0 : static_cast<std::size_t>(start) - 1;
  if (from >= text.size()) return std::string();
  const std::size_t nul = text.find('\0', from);
  return nul == std::string::npos ? std::string() : text.substr(from, nul - from);
}

std::string FolderPart(const std::string& path) {
  const std::size_t last = path.find_last_of(":\\");
  return last == std::string::npos ? std::string() : path.substr(0, last + 1);
}
