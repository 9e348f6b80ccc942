// S_TIME: time-of-day texts as seconds.
#pragma once

#include <string>

// hours * 3600 + minutes * 60 + seconds of a time text HH:MM:SS (hours in
// bytes 1-2, minutes in bytes 4-5, seconds in the last 2 bytes). The short
// forms H:MM:SS, HH:MM and H:MM are first widened in place: a "0" goes in
// front when the third byte is not ":", then ":00" is appended when the text
// is not 8 bytes long.
double TimeToSeconds(std::string& text);
