// The fields the two reports lay their lines out with.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

struct DifRecord;

// Appends `text` left-aligned in exactly `width` bytes: padded with spaces,
// or cut to `width` bytes; a cut that would leave the lead byte of a
// double-byte character last keeps width - 1 bytes and a space.
void AppendFixedField(std::string& line, std::string_view text, std::size_t width);
// How many bytes of `text` that field holds; spaces fill the rest.
std::size_t FixedFieldBytes(std::string_view text, std::size_t width);

// Appends a count right-aligned in 5 characters; a longer number is whole.
void AppendCountField(std::string& line, long count);

// Appends the first n bytes of `text` (a byte cut, which may leave a lead
// byte last) without the ASCII and full-width spaces that end them.
void AppendTitleCut(std::string& line, std::string_view text, std::size_t n);

// RemoveChar(text, tab), in place: every tab character goes (a tab right
// after a lead byte is that character's second byte and stays), and so does
// a lead byte that ends the text.
void RemoveTabs(std::string& text);
// AppendTitleCut of `text` after RemoveTabs, without changing `text`.
void AppendTitleCutWithoutTabs(std::string& line, std::string_view text, std::size_t n);

// The column header line and the rule line of a table, with or without the
// attribute column.
const char* TableHeader(bool omitAttributes);
const char* TableRule(bool omitAttributes);

// Whether a table line shows the title's tab characters.
enum class Tabs { kKept, kRemoved };

// One table line of a record put at `line` (room for 19 + titleWidth bytes):
// name in 8 bytes, extension in 4, "|", unless omitted the attribute column
// and "|", then the title cut to `titleWidth`. Gives the line's length.
constexpr std::size_t kTableLineRoom = 19 + 66;  // for both reports' widths
std::size_t PutTableLine(char* line, const DifRecord& record, bool omitAttributes,
                         std::size_t titleWidth, Tabs tabs);

// "File number: " and the count field.
std::string FooterLine(long count);
// The same put at `line` (room for kFooterLineRoom bytes); gives its length.
constexpr std::size_t kFooterLineRoom = 13 + 20;
std::size_t PutFooterLine(char* line, long count);
