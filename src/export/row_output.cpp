#include "export/row_output.h"

#include <cassert>

#include "dos/cp932.h"

std::size_t RowOutput::RowRoom(const DifRecord& r, std::size_t prefix) {
  // The keys, the separators, the numbers and the attribute column take
  // less than 256 bytes.
  return prefix + 256 + TextRoom(r.EntryName.size()) + TextRoom(r.EntryExtension.size()) +
         TextRoom(r.EntryTitle.size()) +
         2 * (r.EntryName.size() + r.EntryExtension.size() + r.EntryTitle.size() + r.InfoBytes.size());
}

void RowOutput::Record(const DifRecord& r) {
  char* const to = out_.Reserve(RowRoom(r, prefix_.size()));
  out_.Keep(put_(r, prefix_, to));
}

void RowOutput::CutRecord(const DifRecord& r, const TextPieces& pieces) {
  RowPieces out(out_, pieces);
  putPieces_(r, prefix_, out);
}

void RowPieces::Convert(TextEscape escape, std::string_view sjis, bool& exact) {
  assert(sjis.size() <= kPiece + 1);
  bool pieceExact;
  char* const to = out_.Reserve(TextRoom(sjis.size()));
  out_.Keep(PutText(escape, sjis, to, pieceExact));
  exact = exact && pieceExact;
}

bool RowPieces::Text(int text, TextEscape escape) {
  bool exact = true;
  // A lead byte that ended the last piece, and begins a character.
  char lead[2];
  bool held = false;
  pieces_(text, [&](std::string_view bytes) {
    while (!bytes.empty()) {
      if (held) {
        // With the byte after it: one character, or the lead byte alone
        // and the next as a character of its own, as in the whole text.
        lead[1] = bytes[0];
        Convert(escape, std::string_view(lead, 2), exact);
        held = false;
        bytes.remove_prefix(1);
        continue;
      }
      std::string_view piece = bytes.substr(0, kPiece);
      // Where the piece's last character begins, walking it from its start
      // (a byte after a lead byte that is no trail is no lead byte either).
      std::size_t at = 0;
      while (at < piece.size()) at += dos::IsLeadByte(static_cast<unsigned char>(piece[at])) ? 2 : 1;
      if (at > piece.size()) {
        lead[0] = piece.back();
        held = true;
        piece.remove_suffix(1);
      }
      Convert(escape, piece, exact);
      bytes.remove_prefix(piece.size() + (held ? 1 : 0));
    }
  });
  // A lead byte that ends the text stands alone.
  if (held) Convert(escape, std::string_view(lead, 1), exact);
  return exact;
}

void RowPieces::Hex(int text) {
  pieces_(text, [this](std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
      const std::string_view piece = bytes.substr(at, kPiece);
      char* const to = out_.Reserve(piece.size() * 2);
      out_.Keep(PutHex(piece, to));
    }
  });
}
