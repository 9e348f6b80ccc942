// The members a folder has in the JSON exports, written with RapidJSON's
// writer.
#pragma once

#include <string>

#include "export/row_writer.h"
#include "json/record_json.h"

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
