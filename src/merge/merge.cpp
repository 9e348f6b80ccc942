#include "merge/merge.h"

#include "dos/cp932.h"
#include "main/runtime.h"

void MergeDescriptions(std::int16_t) {
  throw ProgramFailure{dos::Sjis("DEVAZU: このモードはまだありません。")};
}
