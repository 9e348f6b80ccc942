#include "dif/dif_file.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "dif/short_bytes.h"
#include "lib/s_str.h"

DifHeader ReadDifHeader(RunContext& run, FileNumber file) {
  DifHeader h;
  ReadDifHeader(run, file, h);
  return h;
}

void ReadDifHeader(RunContext& run, FileNumber file, DifHeader& h) {
  // Taken at once when the bytes read ahead hold the whole header.
  const std::string_view ahead = run.BufferedBytes(file);
  if (ahead.size() >= 107) {
    h.HeaderBlock.assign(ahead.data(), 25);
    h.HeaderWord.assign(ahead.data() + 25, 2);
    h.FolderTitle.assign(ahead.data() + 27, 80);
    run.SkipBytes(file, 107);
    return;
  }
  run.ReadBytes(file, 25, h.HeaderBlock);
  run.ReadBytes(file, 2, h.HeaderWord);
  run.ReadBytes(file, 80, h.FolderTitle);
}

namespace {

// The fixed bytes after a record's title: InfoBytes, flag, kind, tail, mark.
constexpr std::size_t kFixedBytes = 12;

void TakeFixedBytes(const char* fixed, std::size_t n, DifRecord& r) {
  r.InfoBytes = std::string_view(fixed, 8);
  r.FlagByte = static_cast<std::uint8_t>(fixed[8]);
  r.KindByte = static_cast<std::uint8_t>(fixed[9]);
  r.HasTailByte = n >= 11;
  r.HasMarkByte = n >= 12;
  r.TailByte = r.HasTailByte ? static_cast<std::uint8_t>(fixed[10]) : 0;
  r.MarkByte = r.HasMarkByte ? static_cast<std::uint8_t>(fixed[11]) : 0;
}

// The LF bits of the up to 64 bytes from `block` on.
std::uint64_t LineEnds(const char* block, const char* end) {
  return end - block >= 64 ? ByteMask64(block, '\n') : ByteMask(block, end - block, '\n');
}

// The LF ending each of the three texts of a record that lies whole in
// `ahead`, fixed bytes included; false when the record runs past its end.
bool LocateRecord(std::string_view ahead, const char* (&lf)[3]) {
  const char* const end = ahead.data() + ahead.size();
  const char* block = ahead.data();
  std::uint64_t ends = LineEnds(block, end);
  for (const char*& at : lf) {
    while (ends == 0) {
      block += 64;
      if (block >= end) return false;
      ends = LineEnds(block, end);
    }
    at = block + std::countr_zero(ends);
    ends &= ends - 1;
  }
  return static_cast<std::size_t>(end - lf[2] - 1) >= kFixedBytes;
}

// The record at the start of `ahead` when it lies whole there: its length,
// else 0.
std::size_t TakeRecord(std::string_view ahead, DifRecord& r) {
  const char* lf[3];
  if (ahead.empty() || !LocateRecord(ahead, lf)) return 0;
  const char* p = ahead.data();
  r.EntryName = std::string_view(p, lf[0]);
  r.EntryExtension = std::string_view(lf[0] + 1, lf[1]);
  r.EntryTitle = std::string_view(lf[1] + 1, lf[2]);
  TakeFixedBytes(lf[2] + 1, kFixedBytes, r);
  const std::size_t length = lf[2] + 1 + kFixedBytes - p;
  r.Bytes = std::string_view(p, length);
  return length;
}

// A record that lies whole in the bytes read ahead, taken in one step.
bool TakeBufferedRecord(RunContext& run, FileNumber file, DifRecord& r) {
  const std::size_t length = TakeRecord(run.BufferedBytes(file), r);
  if (length == 0) return false;
  run.SkipBytes(file, length);
  return true;
}

// Reads a text up to its LF, keeping at most kKeptTextBytes of it in `out`
// (without the tabs that begin a character when `withoutTabs`); `length`
// gets the number of its bytes and `whole` whether every byte meant to be
// kept was. False when the file ends first (`sawAny`: after some bytes).
bool ReadKeptText(RunContext& run, FileNumber file, std::string& out, bool withoutTabs, std::uint64_t& length,
                  bool& whole, bool* sawAny = nullptr) {
  out.clear();
  length = 0;
  whole = true;
  if (sawAny) *sawAny = false;
  bool inCharacter = false;  // the next byte is the second of a character
  for (;;) {
    const std::string_view ahead = run.BufferedBytes(file);
    if (ahead.empty()) return false;
    if (sawAny) *sawAny = true;
    const char* p = ahead.data();
    const char* lf = static_cast<const char*>(std::memchr(p, '\n', ahead.size()));
    const std::size_t n = lf ? static_cast<std::size_t>(lf - p) : ahead.size();
    std::size_t k = 0;
    if (!withoutTabs) {
      k = std::min(n, kKeptTextBytes - out.size());
      out.append(p, k);
    } else {
      for (; k < n && out.size() < kKeptTextBytes; ++k) {
        const auto c = static_cast<unsigned char>(p[k]);
        if (inCharacter) {
          inCharacter = false;
        } else if (c == '\t') {
          continue;
        } else {
          inCharacter = IsLeadByte(c);
        }
        out += static_cast<char>(c);
      }
    }
    if (k < n) whole = false;
    length += n;
    run.SkipBytes(file, lf ? n + 1 : n);
    if (lf) return true;
  }
}

// Copies the next n bytes of `from` to `to`; a file that ends first (it
// changed since it was read) is input past the end.
void CopyFileBytes(RunContext& run, FileNumber from, std::uint64_t n, FileNumber to) {
  while (n > 0) {
    const std::string_view ahead = run.BufferedBytes(from);
    if (ahead.empty()) {
      if (run.LastError == 0) run.TrapOnFile(from, dos::kPastEnd);
      return;
    }
    const std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(n, ahead.size()));
    run.WriteText(to, ahead.substr(0, take));
    run.SkipBytes(from, take);
    n -= take;
  }
}

void WriteRecord(RunContext& run, FileNumber file, const DifRecord& r) {
  std::string out;
  out.reserve(r.EntryName.size() + r.EntryExtension.size() + r.EntryTitle.size() + r.InfoBytes.size() + 7);
  out.append(r.EntryName).append(1, '\n');
  out.append(r.EntryExtension).append(1, '\n');
  out.append(r.EntryTitle).append(1, '\n');
  out.append(r.InfoBytes);
  out += static_cast<char>(r.FlagByte);
  out += static_cast<char>(r.KindByte);
  if (r.HasTailByte) out += static_cast<char>(r.TailByte);
  if (r.HasMarkByte) out += static_cast<char>(r.MarkByte);
  run.WriteText(file, out);
}

}  // namespace

std::size_t TakeDifRecord(std::string_view bytes, DifRecord& r) {
  r.Cut = false;
  return TakeRecord(bytes, r);
}

DifRead DifReader::Next(DifRecord& r) {
  r.Cut = false;
  if (TakeBufferedRecord(run_, file_, r)) return DifRead::kRecord;
  r.Bytes = {};
  return ReadByBytes(r);
}

DifRead DifReader::NextKept(DifRecord& r, bool titleWithoutTabs) {
  r.Cut = false;
  if (TakeBufferedRecord(run_, file_, r)) return DifRead::kRecord;
  r.Bytes = {};
  r.Offset = run_.FilePosition(file_);
  bool sawAny = false, name = true, extension = true, title = true;
  if (!ReadKeptText(run_, file_, name_, false, r.NameLength, name, &sawAny)) {
    // Bytes after the last record without an LF are no record.
    return sawAny ? DifRead::kTrailingBytes : DifRead::kEnd;
  }
  r.EntryName = name_;
  if (!ReadKeptText(run_, file_, extension_, false, r.ExtensionLength, extension) ||
      !ReadKeptText(run_, file_, title_, titleWithoutTabs, r.TitleLength, title)) {
    return DifRead::kCutShort;
  }
  r.EntryExtension = extension_;
  r.EntryTitle = title_;
  r.Cut = !name || !extension || !title;
  return ReadFixedBytes(r);
}

// InfoBytes, then flag, kind, tail and mark byte, in one read.
DifRead DifReader::ReadFixedBytes(DifRecord& r) {
  run_.ReadBytes(file_, kFixedBytes, fixed_);
  if (fixed_.size() < 10) {
    // A flag or kind byte that is not there: input past the end.
    run_.TrapOnFile(file_, dos::kPastEnd);  // not absorbed: the run ends here
    return DifRead::kCutShort;
  }
  TakeFixedBytes(fixed_.data(), fixed_.size(), r);
  return DifRead::kRecord;
}

// A record that runs past the bytes read ahead, or one the file ends in.
DifRead DifReader::ReadByBytes(DifRecord& r) {
  bool sawAny = false;
  if (!run_.ReadUntil(file_, '\n', name_, &sawAny)) {
    // Bytes after the last record without an LF are no record.
    return sawAny ? DifRead::kTrailingBytes : DifRead::kEnd;
  }
  r.EntryName = name_;
  if (!run_.ReadUntil(file_, '\n', extension_) || !run_.ReadUntil(file_, '\n', title_)) {
    return DifRead::kCutShort;
  }
  r.EntryExtension = extension_;
  r.EntryTitle = title_;
  return ReadFixedBytes(r);
}

void WriteDifHeader(RunContext& run, FileNumber file, const DifHeader& h) {
  run.WriteText(file, h.HeaderBlock + h.HeaderWord + h.FolderTitle);
}

namespace {

// True when the fields of a record still say what its bytes as read say:
// each text where it was read, the bytes unchanged.
bool AsRead(const DifRecord& r) {
  const char* const p = r.Bytes.data();
  const std::size_t texts = r.EntryName.size() + r.EntryExtension.size() + r.EntryTitle.size() + 3;
  if (r.Bytes.size() != texts + kFixedBytes || r.EntryName.data() != p ||
      r.EntryExtension.data() != p + r.EntryName.size() + 1 ||
      r.EntryTitle.data() != r.EntryExtension.data() + r.EntryExtension.size() + 1 ||
      r.InfoBytes.data() != p + texts || r.InfoBytes.size() != 8 || !r.HasTailByte || !r.HasMarkByte) {
    return false;
  }
  const char* fixed = p + texts + 8;
  return static_cast<std::uint8_t>(fixed[0]) == r.FlagByte && static_cast<std::uint8_t>(fixed[1]) == r.KindByte &&
         static_cast<std::uint8_t>(fixed[2]) == r.TailByte && static_cast<std::uint8_t>(fixed[3]) == r.MarkByte;
}

}  // namespace

void WriteDifRecord(RunContext& run, FileNumber file, const DifRecord& r) {
  // A record left as it was read goes out as its bytes, in one copy.
  if (!r.Bytes.empty() && AsRead(r)) {
    run.WriteText(file, r.Bytes);
  } else {
    WriteRecord(run, file, r);
  }
}

void DifReader::WriteKept(FileNumber to, const DifRecord& r) {
  if (!r.Cut) {
    WriteDifRecord(run_, to, r);
    return;
  }
  const std::uint64_t after = run_.FilePosition(file_);
  run_.SeekFile(file_, r.Offset);
  CopyFileBytes(run_, file_, r.NameLength + 1 + r.ExtensionLength + 1, to);
  const bool titleAsRead = r.EntryTitle.data() == title_.data() && r.EntryTitle.size() == title_.size();
  if (titleAsRead) {
    CopyFileBytes(run_, file_, r.TitleLength, to);
  } else {
    run_.WriteText(to, r.EntryTitle);
  }
  std::string fixed(1, '\n');
  fixed.append(r.InfoBytes);
  fixed += static_cast<char>(r.FlagByte);
  fixed += static_cast<char>(r.KindByte);
  if (r.HasTailByte) fixed += static_cast<char>(r.TailByte);
  if (r.HasMarkByte) fixed += static_cast<char>(r.MarkByte);
  run_.WriteText(to, fixed);
  run_.SeekFile(file_, after);
}

std::string AttributeColumn(std::uint8_t flag) {
  std::string column(5, ' ');
  PutAttributeColumn(flag, column.data());
  return column;
}

std::string FolderTitleText(const DifHeader& h) { return TextBefore(h.FolderTitle, std::string(1, '\0')); }

void FolderTitleText(const DifHeader& h, std::string& title) {
  title.assign(h.FolderTitle, 0, BytesBefore(h.FolderTitle, '\0'));
}
