// Directory-entry time stamps: packed DOS time and date words as text.
#pragma once

#include <string>

// A 2-byte time word (low byte first) as "HH:MM:SS".
std::string EntryTimeText(const std::string& word);
// A 2-byte date word (low byte first) as "YYYY/MM/DD".
std::string EntryDateText(const std::string& word);
