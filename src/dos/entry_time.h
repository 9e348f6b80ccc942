// Directory-entry time stamps: packed DOS time and date words as text.
#pragma once

#include <cstdint>
#include <string>

// A 2-byte time word (low byte first) as "HH:MM:SS".
std::string EntryTimeText(const std::string& word);
// A 2-byte date word (low byte first) as "YYYY/MM/DD".
std::string EntryDateText(const std::string& word);
// A modification time (seconds since 1970, UTC) as the packed time and date
// words of a directory entry, in local time, clamped to the range the words
// hold (1980-01-01 00:00:00 to 2107-12-31 23:59:58).
void PackEntryTime(std::int64_t modified, std::uint16_t& timeWord, std::uint16_t& dateWord);
