// The members a folder has in the JSON exports, written with RapidJSON's
// writer.
#pragma once

// RapidJSON's SSE2 string scan is left off: in 1.1 it lets control
// characters of a long string through unescaped.
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <string>
#include <string_view>

#include "export/row_writer.h"

using JsonWriter = rapidjson::Writer<rapidjson::StringBuffer>;

inline void JsonString(JsonWriter& json, const char* key, std::string_view value) {
  json.Key(key);
  json.String(value.data(), static_cast<rapidjson::SizeType>(value.size()));
}

// The text, and its bytes in hex only when it does not convert exactly.
inline void JsonText(JsonWriter& json, const char* key, const char* hexKey, const ExportText& text) {
  JsonString(json, key, text.utf8());
  if (!text.exact()) JsonString(json, hexKey, text.hex());
}

// "drive", "folder" and "folder_title" (with their hex where needed), as
// members without the braces of an object.
inline std::string FolderMembers(const ExportedFolder& folder) {
  ExportText path, title;
  path.Set(folder.path);
  title.Set(folder.title);
  rapidjson::StringBuffer buffer;
  JsonWriter json(buffer);
  json.StartObject();
  JsonString(json, "drive", folder.drive);
  JsonText(json, "folder", "folder_hex", path);
  JsonText(json, "folder_title", "folder_title_hex", title);
  json.EndObject();
  return std::string(buffer.GetString() + 1, buffer.GetSize() - 2);
}
