#include "dif/listing.h"

#include "dos/cp932.h"
#include "main/runtime.h"

void ListFolder(std::int16_t) {
  throw ProgramFailure{dos::Sjis("DEVAZU: このモードはまだありません。")};
}
