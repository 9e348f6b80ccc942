#include "rows/row_writer.h"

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
