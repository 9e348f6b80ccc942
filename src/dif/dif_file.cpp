#include "dif/dif_file.h"

#include "lib/s_str.h"

DifHeader ReadDifHeader(FileNumber file) {
  DifHeader h;
  ReadBytes(file, 25, h.HeaderBlock);
  ReadBytes(file, 2, h.HeaderWord);
  ReadBytes(file, 80, h.FolderTitle);
  return h;
}

DifRead ReadDifRecord(FileNumber file, DifRecord& r) {
  if (!ReadUntil(file, '\n', r.EntryName)) {
    // Bytes after the last record without an LF are no record.
    return DifRead::kEnd;
  }
  if (!ReadUntil(file, '\n', r.EntryExtension) || !ReadUntil(file, '\n', r.EntryTitle)) {
    return DifRead::kCutShort;
  }
  // InfoBytes, then flag, kind, tail and mark byte, in one read.
  static std::string fixed;
  ReadBytes(file, 12, fixed);
  if (fixed.size() < 10) {
    // A flag or kind byte that is not there: input past the end.
    throw FatalFailure{dos::kPastEnd};
  }
  r.InfoBytes.assign(fixed, 0, 8);
  r.FlagByte = static_cast<std::uint8_t>(fixed[8]);
  r.KindByte = static_cast<std::uint8_t>(fixed[9]);
  r.HasTailByte = fixed.size() >= 11;
  r.HasMarkByte = fixed.size() >= 12;
  r.TailByte = r.HasTailByte ? static_cast<std::uint8_t>(fixed[10]) : 0;
  r.MarkByte = r.HasMarkByte ? static_cast<std::uint8_t>(fixed[11]) : 0;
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
  std::string col(5, ' ');
  if (flag & 0x01) col[1] = 'D';
  if (flag & 0x02) col[2] = 'H';
  if (flag & 0x04) col[0] = 'W';
  if (flag & 0x08) col[0] = 'D';
  if (flag & 0x20) col[3] = 'O';
  if (flag & 0x40) col[4] = 'I';
  return col;
}

std::string FolderTitleText(const DifHeader& h) { return TextBefore(h.FolderTitle, std::string(1, '\0')); }
