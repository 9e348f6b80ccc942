#include "check/check.h"

#include "dos/cp932.h"
#include "main/runtime.h"

void CheckCatalogue() {
  throw ProgramFailure{dos::Sjis("DEVAZU: このモードはまだありません。")};
}
