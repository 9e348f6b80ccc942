#include "report/folder_table.h"

#include <string_view>

#include "dif/dif_file.h"

namespace {

// The bytes of records the block loop takes between two looks at the STOP
// key.
constexpr std::size_t kStopPollBytes = 64 * 1024;

// Puts the table line of `record`: straight in the report's write buffer
// when there is room there, else through a line of its own.
void PutLine(RunContext& run, FileNumber report, const DifRecord& record, const TableLayout& layout) {
  if (char* at = run.ReportLineRoom(report, kTableLineRoom + 2)) {
    const std::size_t length = PutTableLine(at, record, layout.omitAttributes, layout.titleWidth, layout.tabs);
    at[length] = '\r';
    at[length + 1] = '\n';
    run.ReportLinePut(report, length + 2);
  } else {
    char line[kTableLineRoom];
    const std::size_t length = PutTableLine(line, record, layout.omitAttributes, layout.titleWidth, layout.tabs);
    run.WriteReportLine(report, std::string_view(line, length));
  }
}

// The lines of the listed records from `dif` on to the end of its records,
// in bounded memory whatever a text's length; gives their number.
long WriteTableLines(RunContext& run, FileNumber report, FileNumber dif, const TableLayout& layout) {
  long count = 0;
  DifReader reader(run, dif);
  DifRecord record;
  for (;;) {
    // The records that lie whole in the bytes read ahead, in one loop over
    // up to 64 KiB of them; the STOP key is looked at once they are consumed.
    const std::string_view ahead = run.BufferedBytes(dif);
    std::size_t used = 0;
    while (used < kStopPollBytes) {
      const std::size_t n = TakeDifRecord(ahead.substr(used), record);
      if (n == 0) break;
      used += n;
      if (!IsListed(record.KindByte)) continue;
      PutLine(run, report, record, layout);
      ++count;
    }
    if (used > 0) {
      run.SkipBytes(dif, used);
      continue;
    }
    // A record that runs past the bytes read ahead, or the end.
    if (reader.NextKept(record, layout.tabs == Tabs::kRemoved) != DifRead::kRecord) break;
    if (!IsListed(record.KindByte)) continue;
    char line[kTableLineRoom];
    const std::size_t length = PutTableLine(line, record, layout.omitAttributes, layout.titleWidth, layout.tabs);
    run.WriteReportLine(report, std::string_view(line, length));
    ++count;
  }
  return count;
}

}  // namespace

long WriteFolderTable(RunContext& run, FileNumber report, FileNumber dif, const TableLayout& layout) {
  run.WriteReportLine(report, TableHeader(layout.omitAttributes));
  run.WriteReportLine(report, TableRule(layout.omitAttributes));

  // The count is shown whole, so it is kept wider than the 16 bits of old.
  const long count = WriteTableLines(run, report, dif, layout);

  run.WriteReportLine(report, TableRule(layout.omitAttributes));
  run.WriteReportLine(report, FooterLine(count));
  return count;
}
