#include "tree/drive_report.h"

#include "dos/cp932.h"
#include "main/runtime.h"

void ReportDrive(std::int16_t) {
  throw ProgramFailure{dos::Sjis("DEVAZU: このモードはまだありません。")};
}
