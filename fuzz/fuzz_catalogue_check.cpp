// .CPL list bytes through the catalogue check; the listed paths resolve
// inside drive C, which holds a few files to be found.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "dos/cp932.h"
#include "fuzz_support.h"

namespace {

void Prepare() {
  FuzzMakeFolder("data");
  FuzzWrite("data/memo.txt", "memo");
  FuzzMakeFolder("\xE8\xA1\xA8\xE7\xA4\xBA");  // a UTF-8 host name; 0x95 0x5C in Shift-JIS
  FuzzWrite("\xE8\xA1\xA8\xE7\xA4\xBA/memo.txt", "memo");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool prepared = (Prepare(), true);
  (void)prepared;
  FuzzWrite("LIST.CPL", std::string(reinterpret_cast<const char*>(data), size));
  RunResult r = FuzzRun({"/CHK=LIST.CPL"});
  // Whatever the list holds, the check runs through it and ends normally, or
  // with status 1 and one line when some entries lay on unmapped drives; a
  // report that stays begins with the list's name.
  static const std::string unchecked = dos::Sjis(" 件はドライブが割り当てられていないため確かめていません");
  const bool told = r.err.find(unchecked) != std::string::npos && r.err.find('\n') == r.err.size() - 1;
  if (r.status != 0 && !(r.status == 1 && told)) std::abort();
  static const std::string head = dos::Sjis("ﾌｧｲﾙ名：LIST.CPL\r\n");
  if (FuzzExists("LIST.eck") && FuzzRead("LIST.eck").rfind(head, 0) != 0) std::abort();
  return 0;
}
