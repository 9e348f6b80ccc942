#include "report/folder_table.h"

#include <string_view>

#include "dif/dif_file.h"

long WriteFolderTable(FileNumber report, FileNumber dif, const TableLayout& layout) {
  WriteReportLine(report, TableHeader(layout.omitAttributes));
  WriteReportLine(report, TableRule(layout.omitAttributes));

  // The count is shown whole, so it is kept wider than the 16 bits of old.
  long count = 0;
  DifReader reader(dif);
  DifRecord record;
  char line[kTableLineRoom];
  while (reader.Next(record) == DifRead::kRecord) {
    if (!IsListed(record.KindByte)) continue;
    const std::size_t length =
        PutTableLine(line, record, layout.omitAttributes, layout.titleWidth, layout.tabs);
    WriteReportLine(report, std::string_view(line, length));
    ++count;
  }

  WriteReportLine(report, TableRule(layout.omitAttributes));
  WriteReportLine(report, FooterLine(count));
  return count;
}
