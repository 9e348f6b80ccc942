#include "json/record_json.h"

#include "dos/cp932.h"

void ExportText::Set(std::string_view sjis) {
  if (room_.size() < sjis.size() * 3) room_.resize(sjis.size() * 3);
  length_ = dos::PutCp932AsUtf8(sjis, room_.data(), exact_);
  hex_.clear();
  if (!exact_) AppendHex(hex_, sjis);
}

void AppendHex(std::string& out, std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
}

void RecordMembers(JsonWriter& json, const DifRecord& r) {
  ExportText text;
  text.Set(r.EntryName);
  JsonText(json, "name", "name_hex", text);
  text.Set(r.EntryExtension);
  JsonText(json, "ext", "ext_hex", text);
  text.Set(r.EntryTitle);
  JsonText(json, "title", "title_hex", text);
  char column[5];
  PutAttributeColumn(r.FlagByte, column);
  JsonString(json, "attributes", std::string_view(column, 5));
  json.Key("flag");
  json.Uint(r.FlagByte);
  json.Key("kind");
  json.Uint(r.KindByte);
  std::string info;
  AppendHex(info, r.InfoBytes);
  JsonString(json, "info", info);
  if (r.HasTailByte) {
    json.Key("tail");
    json.Uint(r.TailByte);
  }
  if (r.HasMarkByte) {
    json.Key("mark");
    json.Uint(r.MarkByte);
  }
}
