// S_DATE: date texts as comparable day numbers.
#pragma once

#include <cstdint>
#include <string>

// The day number of a date text YYYY?MM?DD (year in bytes 1-4, month in
// bytes 6-7, day in the last 2 bytes; separators not looked at), counted so
// that 1600-01-01 is 1. An 8-byte text YY?MM?DD is first widened in place
// to 10 bytes: years above 50 get "19" in front, the others "20". Pieces out
// of their usual range enter the count as they are; missing bytes count as
// an empty piece, which is 0.
int32_t DateToDayNumber(std::string& text);
