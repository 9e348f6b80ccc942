// The folder table both reports write for a KORU.DIF: the column header and
// the rule, a line per listed record, the rule and the record count.
#pragma once

#include <cstddef>

#include "report/report_fields.h"
#include "runtime/runtime.h"

struct TableLayout {
  bool omitAttributes = false;  // no attribute column
  std::size_t titleWidth = 60;  // the title cut, at most 66 bytes
  Tabs tabs = Tabs::kKept;
};

// Writes the table of the records read from `dif`, whose header has been
// read, to `report`. A file that ends inside a record's extension or title
// ends the records there, as a clean end does. Gives how many it listed.
long WriteFolderTable(RunContext& run, FileNumber report, FileNumber dif, const TableLayout& layout);
