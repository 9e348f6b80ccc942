// Catalogue texts and records as JSON members, written with RapidJSON's
// writer: what the JSON exports and the verification's differences share.
#pragma once

// RapidJSON's SSE2 string scan is left off: in 1.1 it lets control
// characters of a long string through unescaped.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <cstddef>
#include <string>
#include <string_view>

#include "dif/dif_file.h"

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

// A Shift-JIS text for JSON: its UTF-8 form (U+FFFD for what does not
// convert) and, only when it does not convert exactly, its bytes in hex.
class ExportText {
 public:
  void Set(std::string_view sjis);
  std::string_view utf8() const { return {room_.data(), length_}; }
  const std::string& hex() const { return hex_; }
  bool exact() const { return exact_; }

 private:
  std::string room_;  // grows to the longest text, never shrinks
  std::size_t length_ = 0;
  std::string hex_;
  bool exact_ = true;
};

// Appends the bytes as lower-case hex digits.
void AppendHex(std::string& out, std::string_view bytes);

inline void JsonString(JsonWriter& json, const char* key, std::string_view value) {
  json.Key(key);
  json.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

// The text, and its bytes in hex only when it does not convert exactly.
inline void JsonText(JsonWriter& json, const char* key, const char* hexKey, const ExportText& text) {
  JsonString(json, key, text.utf8());
  if (!text.exact()) JsonString(json, hexKey, text.hex());
}

// A record's members as the JSON Lines export writes them, in its order:
// "name", "ext", "title" (each with its hex where needed), "attributes",
// "flag", "kind", "info", and "tail" and "mark" where the file holds them.
void RecordMembers(JsonWriter& json, const DifRecord& record);
