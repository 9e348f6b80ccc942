#include "dos/search.h"

#include <cstring>
#include <map>

#include "dos/cp932.h"
#include "dos/dos_path.h"
#include "dos/entry_time.h"
#include "dos/platform.h"

std::string FoundTime;
std::string FoundDate;
std::uint8_t SearchBuffer[kSearchRecordSize + 256] = {};

namespace {

// Where SearchBuffer lives in the program's memory: its data segment and the
// buffer's offset in it; and the area DOS starts a program with, in its
// program segment prefix.
constexpr std::uint16_t kDataSegment = 0x1A2B;
constexpr std::uint16_t kSearchBufferOffset = 0x0400;
constexpr std::uint16_t kStartSegment = 0x0060;
constexpr std::uint16_t kStartOffset = 0x0080;
std::uint8_t StartArea[128] = {};
// Asks for ordinary files and folders.
constexpr std::uint16_t kFilesAndFolders = 0x0010;
constexpr std::uint8_t kFolderAttribute = 0x10;
constexpr std::uint8_t kArchiveAttribute = 0x20;
// Offsets in the result record.
constexpr std::size_t kAttributeAt = 21;
constexpr std::size_t kTimeWordAt = 22;
constexpr std::size_t kDateWordAt = 24;
constexpr std::size_t kSizeAt = 26;
constexpr std::size_t kNameAt = 30;
constexpr int kNamePosition = 31;  // 1-based: offset 30
// The smallest area a result record fits in.
constexpr std::size_t kRecordRoom = 43;

// The current transfer area, and the one that was current when
// FindFirstEntry last ran.
std::uint16_t AreaSegment = kStartSegment, AreaOffset = kStartOffset;
std::uint16_t SavedAreaSegment = 0;
std::uint16_t SavedAreaOffset = 0;

struct Area {
  std::uint8_t* memory = nullptr;
  std::size_t size = 0;
};

// The memory at the current segment and offset: one of the two areas this
// program has, or none.
Area CurrentArea() {
  if (AreaSegment == kDataSegment && AreaOffset == kSearchBufferOffset) return {SearchBuffer, sizeof SearchBuffer};
  if (AreaSegment == kStartSegment && AreaOffset == kStartOffset) return {StartArea, sizeof StartArea};
  return {};
}

// A search under way: the listing of its folder on the platform that opened
// it, and the pattern's name and extension parts. Its number stands in the
// first bytes of the result record, as DOS keeps its own state there.
struct Search {
  std::uint64_t platform = 0;
  int listing = 0;
  std::string folder;  // the pattern's folder part, for a failure's diagnostic
  std::string patName, patExt;
  bool wildcards = false;
  std::uint16_t attributes = 0;
  dos::EntryDetail detail = dos::EntryDetail::kWhole;
};
std::map<std::uint32_t, Search> Searches;
std::uint32_t LastSearchId = 0;
constexpr std::size_t kKeptSearches = 8;

void EndSearch(std::map<std::uint32_t, Search>::iterator it) {
  // A listing of a platform no longer in use is no longer this program's.
  if (it->second.platform == dos::Host().serial) dos::Host().CloseListing(it->second.listing);
  Searches.erase(it);
}

// Whether a failure met by a search ends the run: a search tells only
// whether it found an entry, and a disk that fails (57) is neither. The
// absorbed failures and the end of the listing are only no (further) entry.
bool EndsRun(int failure) {
  switch (failure) {
    case dos::kOk: case dos::kNoMoreEntries: case dos::kBadName: case dos::kFileNotFound:
    case dos::kNotReady: case dos::kAccess: case dos::kPathNotFound:
      return false;
    default:
      return true;
  }
}

template <class Text>
void SplitAtLastDot(std::string_view s, Text& name, Text& ext) {
  const std::size_t dot = s.rfind('.');
  if (dot == std::string::npos) {
    name = s;
    ext = std::string_view();
  } else {
    name = s.substr(0, dot);
    ext = s.substr(dot + 1);
  }
}

// 8.3 matching of one part (name or extension) of a found name.
bool MatchPart(std::string_view pattern, std::string_view name) {
  std::size_t n = 0;
  for (std::size_t p = 0; p < pattern.size(); ++p) {
    const unsigned char pc = pattern[p];
    if (pc == '*') return true;
    if (pc == '?') {
      if (n < name.size()) n += (dos::IsLeadByte(name[n]) && n + 1 < name.size()) ? 2 : 1;
      continue;
    }
    if (n >= name.size()) return false;
    if (dos::IsLeadByte(pc) && p + 1 < pattern.size()) {
      if (name.compare(n, 2, pattern, p, 2) != 0) return false;
      n += 2;
      ++p;
      continue;
    }
    const unsigned char nc = name[n];
    auto up = [](unsigned char c) { return (c >= 'a' && c <= 'z') ? c - 0x20 : c; };
    if (up(pc) != up(nc)) return false;
    ++n;
  }
  return n >= name.size();
}

// 8.3 matching of a found name, split at its last dot, against a pattern's
// name and extension parts.
bool MatchName(std::string_view patName, std::string_view patExt, std::string_view found) {
  std::string_view name, ext;
  SplitAtLastDot(found, name, ext);
  return MatchPart(patName, name) && MatchPart(patExt, ext);
}

void PutSearchId(const Area& area, std::uint32_t id) {
  std::memcpy(area.memory, &id, 4);
  std::memset(area.memory + 4, 0, 4);
}

void PutRecord(const Area& area, const std::string& name, const dos::FolderEntry& entry) {
  std::uint8_t* m = area.memory;
  std::uint16_t timeWord, dateWord;
  PackEntryTime(entry.modified, timeWord, dateWord);
  m[kAttributeAt] = entry.isFolder ? kFolderAttribute : kArchiveAttribute;
  m[kTimeWordAt] = timeWord & 0xFF;
  m[kTimeWordAt + 1] = timeWord >> 8;
  m[kDateWordAt] = dateWord & 0xFF;
  m[kDateWordAt + 1] = dateWord >> 8;
  const std::uint32_t size32 = entry.size > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<std::uint32_t>(entry.size);
  for (int b = 0; b < 4; ++b) m[kSizeAt + b] = (size32 >> (8 * b)) & 0xFF;
  const std::size_t room = area.size - kNameAt - 1;
  const std::size_t len = name.size() < room ? name.size() : room;
  std::memcpy(m + kNameAt, name.data(), len);
  m[kNameAt + len] = 0;
}

// Writes the next result record of search `id`; returns the carry: true when
// no further entry was found, the search then at its end.
bool Deliver(const Area& area, std::uint32_t id) {
  auto it = Searches.find(id);
  if (it == Searches.end()) return true;
  Search& s = it->second;
  dos::Platform& host = dos::Host();
  if (s.platform == host.serial) {
    // The found name's room is kept from entry to entry.
    static std::string found;
    dos::FolderEntry entry;
    int next;
    while ((next = host.NextEntry(s.listing, found)) == dos::kOk) {
      if (!MatchName(s.patName, s.patExt, found)) continue;
      // A name without wildcards finds its first entry alone.
      const bool last = !s.wildcards;
      // An entry gone meanwhile, or no file nor folder, is passed over; one
      // the disk fails to describe ends the run, never silently dropped.
      const int described = host.DescribeEntry(s.listing, entry, s.detail);
      if (EndsRun(described)) {
        const dos::Path path(s.folder + found);
        EndSearch(it);
        throw dos::HostFailure{described, path};
      }
      if (described == dos::kOk && (!entry.isFolder || (s.attributes & kFolderAttribute) != 0)) {
        PutSearchId(area, id);
        PutRecord(area, found, entry);
        if (last) EndSearch(it);
        return false;
      }
      if (last) break;
    }
    // A listing that fails part way is no end of the folder.
    if (EndsRun(next)) {
      const dos::Path path(s.folder + s.patName + (s.patExt.empty() ? "" : "." + s.patExt));
      EndSearch(it);
      throw dos::HostFailure{next, path};
    }
  }
  // The record says "this search, at its end", so that a further find next
  // neither resumes an older search nor goes past the end.
  PutSearchId(area, id);
  EndSearch(it);
  return true;
}

// Find first: true (the carry) when no entry was found.
bool FindFirst(const std::string& pattern, std::uint16_t attributes, dos::EntryDetail detail) {
  const Area area = CurrentArea();
  if (area.size < kRecordRoom) return true;
  // A refused pattern leaves no search behind for find next to resume.
  auto refuse = [&area] {
    std::memset(area.memory, 0, 8);
    return true;
  };
  dos::DosPath p;
  if (dos::ParseDosPath(pattern, p) != dos::kOk || p.components.empty()) return refuse();
  dos::Platform& host = dos::Host();
  Search s;
  if (const int opened = host.OpenListing(pattern, s.listing); opened != dos::kOk) {
    refuse();
    if (EndsRun(opened)) throw dos::HostFailure{opened, dos::Path(pattern)};
    return true;
  }
  s.folder = FolderPart(pattern);
  s.platform = host.serial;
  const std::string& last = p.components.back();
  SplitAtLastDot<std::string>(last, s.patName, s.patExt);
  s.wildcards = last.find_first_of("*?") != std::string::npos;
  s.attributes = attributes;
  s.detail = detail;
  const std::uint32_t id = ++LastSearchId;
  Searches[id] = std::move(s);
  if (Searches.size() > kKeptSearches) EndSearch(Searches.begin());
  return Deliver(area, id);
}

bool FindNext(bool& namesOnly) {
  const Area area = CurrentArea();
  if (area.size < kRecordRoom) return true;
  std::uint32_t id;
  std::memcpy(&id, area.memory, 4);
  const auto it = Searches.find(id);
  namesOnly = it != Searches.end() && it->second.detail == dos::EntryDetail::kKindOnly;
  return Deliver(area, id);
}

std::string BytesAt(std::size_t offset, std::size_t count) {
  return std::string(reinterpret_cast<const char*>(SearchBuffer + offset), count);
}

// Steps 4 to 7 of a search call: the outputs from the record as it stands
// (a search for names alone leaves the time stamp's texts as they were).
std::int16_t TakeResult(bool carry, std::string& foundName, bool namesOnly = false) {
  if (!namesOnly) {
    FoundTime = EntryTimeText(BytesAt(kTimeWordAt, 2));
    FoundDate = EntryDateText(BytesAt(kDateWordAt, 2));
  }
  // The bytes from the name's place up to a NUL; none when no NUL comes.
  const auto* from = SearchBuffer + (kNamePosition - 1);
  const std::size_t room = sizeof SearchBuffer - (kNamePosition - 1);
  const void* nul = std::memchr(from, 0, room);
  if (nul) {
    foundName.assign(reinterpret_cast<const char*>(from), static_cast<const std::uint8_t*>(nul) - from);
  } else {
    foundName.clear();
  }
  return carry ? 1 : 0;
}

}  // namespace

std::int16_t FindFirstEntry(const std::string& pattern, std::string& foundName) {
  GetTransferArea(SavedAreaSegment, SavedAreaOffset);
  SetTransferArea(kDataSegment, kSearchBufferOffset);
  // The pattern ends at a NUL, as DOS reads it.
  const bool carry = FindFirst(pattern.substr(0, pattern.find('\0')), kFilesAndFolders, dos::EntryDetail::kWhole);
  return TakeResult(carry, foundName);
}

std::int16_t FindFirstName(const std::string& pattern, std::string& foundName) {
  GetTransferArea(SavedAreaSegment, SavedAreaOffset);
  SetTransferArea(kDataSegment, kSearchBufferOffset);
  const bool carry = FindFirst(pattern.substr(0, pattern.find('\0')), kFilesAndFolders, dos::EntryDetail::kKindOnly);
  return TakeResult(carry, foundName, true);
}

std::int16_t FindNextEntry(std::string& foundName) {
  bool namesOnly = false;
  const bool carry = FindNext(namesOnly);
  return TakeResult(carry, foundName, namesOnly);
}

void RestoreTransferArea() { SetTransferArea(SavedAreaSegment, SavedAreaOffset); }

void GetTransferArea(std::uint16_t& segment, std::uint16_t& offset) {
  segment = AreaSegment;
  offset = AreaOffset;
}

void SetTransferArea(std::uint16_t segment, std::uint16_t offset) {
  AreaSegment = segment;
  AreaOffset = offset;
}

void ResetSearches() {
  while (!Searches.empty()) EndSearch(Searches.begin());
  AreaSegment = kStartSegment;
  AreaOffset = kStartOffset;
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
