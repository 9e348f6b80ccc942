#include "dif/dif_file.h"

#include <cstring>
#include <string_view>

#include "lib/s_str.h"

DifHeader ReadDifHeader(FileNumber file) {
  DifHeader h;
  ReadBytes(file, 25, h.HeaderBlock);
  ReadBytes(file, 2, h.HeaderWord);
  ReadBytes(file, 80, h.FolderTitle);
  return h;
}

namespace {

// The fixed bytes after a record's title: InfoBytes, flag, kind, tail, mark.
constexpr std::size_t kFixedBytes = 12;

void TakeFixedBytes(const char* fixed, std::size_t n, DifRecord& r) {
  r.InfoBytes.assign(fixed, 8);
  r.FlagByte = static_cast<std::uint8_t>(fixed[8]);
  r.KindByte = static_cast<std::uint8_t>(fixed[9]);
  r.HasTailByte = n >= 11;
  r.HasMarkByte = n >= 12;
  r.TailByte = r.HasTailByte ? static_cast<std::uint8_t>(fixed[10]) : 0;
  r.MarkByte = r.HasMarkByte ? static_cast<std::uint8_t>(fixed[11]) : 0;
}

// A record that lies whole in the bytes read ahead, taken in one step.
bool ReadBufferedRecord(FileNumber file, DifRecord& r) {
  const std::string_view ahead = BufferedBytes(file);
  if (ahead.empty()) return false;
  const char* p = ahead.data();
  const char* end = p + ahead.size();
  const char* name = static_cast<const char*>(std::memchr(p, '\n', ahead.size()));
  if (!name) return false;
  const char* ext = static_cast<const char*>(std::memchr(name + 1, '\n', end - name - 1));
  if (!ext) return false;
  const char* title = static_cast<const char*>(std::memchr(ext + 1, '\n', end - ext - 1));
  if (!title || static_cast<std::size_t>(end - title - 1) < kFixedBytes) return false;
  r.EntryName.assign(p, name);
  r.EntryExtension.assign(name + 1, ext);
  r.EntryTitle.assign(ext + 1, title);
  TakeFixedBytes(title + 1, kFixedBytes, r);
  SkipBytes(file, title + 1 + kFixedBytes - p);
  return true;
}

}  // namespace

DifRead ReadDifRecord(FileNumber file, DifRecord& r) {
  if (ReadBufferedRecord(file, r)) return DifRead::kRecord;
  // The record runs past the bytes read ahead, or the file ends in it.
  if (!ReadUntil(file, '\n', r.EntryName)) {
    // Bytes after the last record without an LF are no record.
    return DifRead::kEnd;
  }
  if (!ReadUntil(file, '\n', r.EntryExtension) || !ReadUntil(file, '\n', r.EntryTitle)) {
    return DifRead::kCutShort;
  }
  // InfoBytes, then flag, kind, tail and mark byte, in one read.
  static std::string fixed;
  ReadBytes(file, kFixedBytes, fixed);
  if (fixed.size() < 10) {
    // A flag or kind byte that is not there: input past the end.
    throw FatalFailure{dos::kPastEnd};
  }
  TakeFixedBytes(fixed.data(), fixed.size(), r);
  return DifRead::kRecord;
}

void WriteDifHeader(FileNumber file, const DifHeader& h) {
  WriteText(file, h.HeaderBlock + h.HeaderWord + h.FolderTitle);
}

void WriteDifRecord(FileNumber file, const DifRecord& r) {
  static std::string out;
  out.clear();
  out.append(r.EntryName).append(1, '\n');
  out.append(r.EntryExtension).append(1, '\n');
  out.append(r.EntryTitle).append(1, '\n');
  out.append(r.InfoBytes);
  out += static_cast<char>(r.FlagByte);
  out += static_cast<char>(r.KindByte);
  if (r.HasTailByte) out += static_cast<char>(r.TailByte);
  if (r.HasMarkByte) out += static_cast<char>(r.MarkByte);
  WriteText(file, out);
}

std::string AttributeColumn(std::uint8_t flag) {
  std::string column(5, ' ');
  PutAttributeColumn(flag, column.data());
  return column;
}

std::string FolderTitleText(const DifHeader& h) { return TextBefore(h.FolderTitle, std::string(1, '\0')); }
