#include "rows/row_writer.h"

#include "dos/cp932.h"

void ExportText::Set(std::string_view sjis) {
  if (room_.size() < sjis.size() * 3) room_.resize(sjis.size() * 3);
  length_ = dos::PutCp932AsUtf8(sjis, room_.data(), exact_);
  hex_.clear();
  if (!exact_) AppendHex(hex_, sjis);
}

void RowWriter::CutRecord(const DifRecord& record, const TextPieces& pieces) {
  std::string texts[3];
  for (int text = 0; text < 3; ++text) {
    pieces(text, [&texts, text](std::string_view piece) { texts[text].append(piece); });
  }
  DifRecord whole = record;
  whole.EntryName = texts[0];
  whole.EntryExtension = texts[1];
  whole.EntryTitle = texts[2];
  whole.Cut = false;
  Record(whole);
}

std::size_t RowWriter::Records(std::string_view ahead, std::size_t atLeast) {
  DifRecord record;
  std::size_t used = 0;
  for (std::size_t n; used < atLeast && (n = TakeDifRecord(ahead.substr(used), record)) > 0; used += n) Record(record);
  return used;
}

void AppendHex(std::string& out, std::string_view bytes) {
  static const char kDigits[] = "0123456789abcdef";
  for (unsigned char b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 15];
  }
}
