// The records of the catalogues as rows: folders in the order they are read,
// each with its records, handed to a writer (an export's output format, the
// archive's store).
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "dif/dif_file.h"
#include "json/record_json.h"
#include "runtime/runtime.h"

// A folder as the export meets it. Texts are Shift-JIS bytes.
struct ExportedFolder {
  std::string drive;   // the drive letter, or empty
  std::string path;    // the folder as a DOS path, ending in "\"
  std::string name;    // its name in the tree file (empty for the current folder)
  int level = 0;       // its level in the tree file (0 for the current folder)
  bool catalogued = false;  // holds a KORU.DIF; only then title and records
  std::string title;   // the folder title of its KORU.DIF
  bool cutShort = false;    // its KORU.DIF ends inside a record
};

// The bytes of one text of a record (0 its name, 1 its extension, 2 its
// title), handed to `piece` in pieces, in their order.
using TextPieces = std::function<void(int text, const std::function<void(std::string_view piece)>& piece)>;

class RowWriter {
 public:
  virtual ~RowWriter() = default;
  // Every folder of the tree, catalogued or not, before its records.
  virtual void BeginFolder(const ExportedFolder& folder) = 0;
  virtual void Record(const DifRecord& record) = 0;
  // The records that lie whole at the start of `ahead`, as read from the
  // catalogue, one after the other, until at least `atLeast` bytes of them
  // are taken; gives the bytes taken (0 when the first does not lie whole
  // there).
  virtual std::size_t Records(std::string_view ahead, std::size_t atLeast);
  // A record whose texts are kept only in part (`record.Cut`): `pieces`
  // gives them whole. The JSON Lines and CSV writers stream them; this one
  // puts them together first.
  virtual void CutRecord(const DifRecord& record, const TextPieces& pieces);
  // After the last record of the folder (`folder.cutShort` is then known).
  virtual void EndFolder(const ExportedFolder& folder) { (void)folder; }
  // After the last folder: everything written out.
  virtual void Finish() = 0;
};
