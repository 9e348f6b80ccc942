// S_STR: small Shift-JIS text routines and 16-bit integer helpers.
// Texts are byte strings; a lead byte and the byte after it are one
// character. Positions and counts given in characters are 1-based.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dos/cp932.h"

using dos::IsLeadByte;
// Number of characters; a lead byte that ends the text is not counted.
int CharCount(const std::string& text);
// Up to `count` characters from the `start`-th one on; a lead byte that ends
// the text is included when reached. start < 1 or count < 0 throws
// std::invalid_argument.
std::string CharMid(const std::string& text, int start, int count);
// The text without every character equal to `ch`; a lead byte that ends the
// text is dropped as well.
std::string RemoveChar(const std::string& text, const std::string& ch);
// The characters in front of the first character equal to `ch`, or the text
// whole when none is.
std::string TextBefore(const std::string& text, const std::string& ch);
// How many bytes TextBefore(text, byte) keeps, for a byte that is no lead
// byte.
std::size_t BytesBefore(std::string_view text, char byte);
// True when a character begins at byte `k` (0 < k <= size) of a text walked
// by characters from its start. Only the bytes just before k are looked at:
// a byte that cannot be a lead byte always ends a character, and the run of
// possible lead bytes before k pairs up from its first byte.
bool CharacterStartsAt(const char* p, std::size_t k);

// Both wrap around in 16 bits.
void Increment(int16_t& n);
void Decrement(int16_t& n);
// Afterwards a >= b.
void SortPairDescending(int16_t& a, int16_t& b);
// Keeps the bytes from position n (1-based) on; n < 1 throws
// std::invalid_argument.
void DropLeading(std::string& text, int n);

// Case rules: a-z <-> A-Z and the full-width letters 0x8281-0x829A <->
// 0x8260-0x8279; second bytes of double-byte characters are never touched.
void LowerCaseText(std::string& text);
void UpperCaseText(std::string& text);
void AppendText(std::string& text, const std::string& more);

// The decimal number at the start of a text: leading blanks (space, tab)
// skipped, an optional sign, digits with an optional fraction and exponent
// (E or D); it ends at the first byte that cannot continue it. A text that
// does not begin with a number gives 0.
double LeadingNumber(std::string_view text);
// The nearest 16-bit integer, exact halves to the even neighbour; values
// beyond the range give its nearest end.
int16_t RoundToInt16(double value);
