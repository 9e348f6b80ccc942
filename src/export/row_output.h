// The rows of the JSON Lines and CSV exports: each record's row put straight
// into the output buffer, which is written to standard output when it is
// full. A failed write ends the run where it happens, as every write does.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "dif/dif_file.h"
#include "export/output_stream.h"
#include "export/row_writer.h"
#include "export/text_put.h"
#include "runtime/runtime.h"

// A row put out in pieces as it is made, for a record whose texts come in
// pieces (row_writer.h): each piece of a text converted and escaped into
// bounded room, a character split between two pieces put together first.
class RowPieces {
 public:
  RowPieces(OutputStream& out, const TextPieces& pieces) : out_(out), pieces_(pieces) {}
  void Bytes(std::string_view bytes) { out_.Write(bytes); }
  // The text converted and escaped; whether it converted exactly.
  bool Text(int text, TextEscape escape);
  // The text's bytes in hex.
  void Hex(int text);

 private:
  // The most bytes of a text converted at once: its room fits the buffer.
  static constexpr std::size_t kPiece = 16 * 1024;
  static_assert(TextRoom(kPiece) <= OutputStream::kSize);
  // Converts `sjis`, which begins and ends at a character's edge.
  void Convert(TextEscape escape, std::string_view sjis, bool& exact);

  OutputStream& out_;
  const TextPieces& pieces_;
};

class RowOutput {
 public:
  // Puts one record's row, the row's first bytes `prefix` (its folder's
  // part), at `to`, which has RowRoom() bytes of room; returns the end.
  using PutRow = char* (*)(const DifRecord& record, std::string_view prefix, char* to);
  // The same row, of a record whose texts come in pieces.
  using PutRowPieces = void (*)(const DifRecord& record, std::string_view prefix, RowPieces& out);
  // The most bytes a row of this record takes.
  static std::size_t RowRoom(const DifRecord& record, std::size_t prefix);

  RowOutput(RunContext& run, PutRow put, PutRowPieces putPieces) : out_(run), put_(put), putPieces_(putPieces) {}

  // Bytes written as they are, after the rows before them.
  void Raw(std::string_view bytes) { out_.Write(bytes); }
  // The first bytes of every row from here on.
  void Prefix(std::string_view bytes) { prefix_.assign(bytes); }
  void Record(const DifRecord& record);
  // A record whose texts come in pieces.
  void CutRecord(const DifRecord& record, const TextPieces& pieces);
  // Everything written out. Rows not yet written when the run ends early
  // (a failure, the STOP key) are dropped.
  void Finish() { out_.Drain(); }

 private:
  OutputStream out_;
  PutRow put_;
  PutRowPieces putPieces_;
  std::string prefix_;
};
