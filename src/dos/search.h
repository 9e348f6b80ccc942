// The directory search: find first / find next over one folder with an 8.3
// pattern, through the DOS transfer area. Each found entry comes as its bare
// name with the text forms of its time stamp in FoundTime and FoundDate.
#pragma once

#include <cstdint>
#include <string>

// Time and date of the entry last read ("HH:MM:SS", "YYYY/MM/DD").
extern std::string FoundTime;
extern std::string FoundDate;

// The program's transfer area: the 64-byte result record of find first /
// find next, followed by room for host names longer than DOS names.
constexpr std::size_t kSearchRecordSize = 64;
extern std::uint8_t SearchBuffer[kSearchRecordSize + 256];

// 0 when an entry was found, 1 when none (no match, no folder, no drive).
std::int16_t FindFirstEntry(const std::string& pattern, std::string& foundName);
// The same search for the names alone, as when only the names are used: an
// entry the folder's listing knows as a file or a folder is not asked of
// the host again, the record's time stamp and size are 0, and FoundTime and
// FoundDate stay as they were (also for the find nexts that go on with it).
std::int16_t FindFirstName(const std::string& pattern, std::string& foundName);
std::int16_t FindNextEntry(std::string& foundName);
// Puts back the transfer area that was current when FindFirstEntry last ran.
void RestoreTransferArea();
void GetTransferArea(std::uint16_t& segment, std::uint16_t& offset);
void SetTransferArea(std::uint16_t segment, std::uint16_t offset);
// As at the start of a run: the transfer area DOS starts a program with,
// and no search under way.
void ResetSearches();

// The bytes of `text` from 1-based `start` up to a NUL; empty when no NUL
// comes.
std::string TextUpToNul(const std::string& text, int start);
// The path up to and including its last ":" or "\" (a byte scan).
std::string FolderPart(const std::string& path);
