#include "report/folder_table.h"

#include <string_view>

#include "dif/dif_file.h"

namespace {

// The bytes of records the block loop takes between two looks at the STOP
// key.
constexpr std::size_t kStopPollBytes = 64 * 1024;

// The table lines of a block of records, put straight in the report's
// write buffer in room asked for many lines at once while there is such
// room, else each through a line of its own.
class LinePutter {
 public:
  LinePutter(RunContext& run, FileNumber report, const TableLayout& layout)
      : run_(run), report_(report), layout_(layout) {}
  ~LinePutter() { Done(); }
  void Put(const DifRecord& record) {
    if (left_ < kLine) {
      Done();
      room_ = run_.ReportLineRoom(report_, kRoom);
      left_ = room_ ? kRoom : 0;
    }
    if (room_) {
      char* const at = room_ + put_;
      const std::size_t length =
          PutTableLine(at, record, layout_.omitAttributes, layout_.titleWidth, layout_.tabs);
      at[length] = '\r';
      at[length + 1] = '\n';
      put_ += length + 2;
      left_ -= length + 2;
      return;
    }
    char line[kTableLineRoom];
    const std::size_t length = PutTableLine(line, record, layout_.omitAttributes, layout_.titleWidth, layout_.tabs);
    run_.WriteReportLine(report_, std::string_view(line, length));
  }
  // Hands the lines put so far to the report.
  void Done() {
    if (put_ > 0) run_.ReportLinePut(report_, put_);
    room_ = nullptr;
    put_ = left_ = 0;
  }

 private:
  static constexpr std::size_t kLine = kTableLineRoom + 2;
  static constexpr std::size_t kRoom = 64 * kLine;
  RunContext& run_;
  FileNumber report_;
  const TableLayout& layout_;
  char* room_ = nullptr;
  std::size_t put_ = 0, left_ = 0;
};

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
    {
      LinePutter lines(run, report, layout);
      while (used < kStopPollBytes) {
        const std::size_t n = TakeDifRecord(ahead.substr(used), record);
        if (n == 0) break;
        used += n;
        if (!IsListed(record.KindByte)) continue;
        lines.Put(record);
        ++count;
      }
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
  char footer[kFooterLineRoom];
  run.WriteReportLine(report, std::string_view(footer, PutFooterLine(footer, count)));
  return count;
}
