// KORUTREE.DAT bytes through the whole-drive report of drive C, whose folders
// hold small catalogues. The first byte of the (ignored) first record chooses
// the variant: odd for /NT=C, even for /T=C.
#include <dirent.h>


#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "dos/cp932.h"
#include "main/frame.h"
#include "runtime/runtime.h"

namespace {

void Prepare() {
  FuzzWrite("koru.dif", FuzzCatalogue("ROOT", {{"A", "TXT", "root file", 0x01, 3}}));
  FuzzMakeFolder("sub");
  FuzzWrite("sub/koru.dif", FuzzCatalogue("\x8E\x91\x97\xBF", {{"B", "", "t\tab", 0x7F, 4},
                                                              {"SKIP", "", "", 0, 1},
                                                              {"LONGNAME1", "EXTEN", std::string(70, 'x'), 0, 3}}));
  FuzzMakeFolder("sub/deep");
  FuzzWrite("sub/deep/KORU.DIF", FuzzCatalogue(std::string(80, 'T'), {{"", "", "", 0, 3}}));
  FuzzMakeFolder("\xE8\xA1\xA8\xE7\xA4\xBA");  // a UTF-8 host name; 0x95 0x5C in Shift-JIS
  FuzzWrite("\xE8\xA1\xA8\xE7\xA4\xBA/koru.dif", FuzzCatalogue("J", {{"\x95\x5C", "", "\x81\x40", 0, 3}}));
  FuzzMakeFolder("one");
  FuzzMakeFolder("empty");
  FuzzWrite("empty/koru.dif", "");
  FuzzMakeFolder("cut");
  FuzzWrite("cut/koru.dif", FuzzCatalogue("C", {{"X", "", "y", 0, 3}}) + "Z\nEXT\ntitle without end");
  FuzzMakeFolder("folder");
  FuzzMakeFolder("folder/koru.dif");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool prepared = (Prepare(), true);
  (void)prepared;
  std::string bytes(reinterpret_cast<const char*>(data), size);
  FuzzWrite("KORUTREE.DAT", bytes);
  const bool shortVariant = size > 0 && (data[0] & 1) != 0;
  RunResult r = FuzzRun({shortVariant ? "/NT=C" : "/T=C"});
  // Without a folder record the tree list is empty: reading it is past the
  // end, and the diagnostic names it. Every other tree file ends normally;
  // standard error tells only of pieces of split lines that were not read.
  // The tree list is deleted at either end.
  if (FuzzExists("treedata.kvd")) std::abort();
  if (size < 32) {
    if (r.status != 1 || r.err != FatalDiagnostic(62, ShownPath(r.treeListPath)) + "\n") std::abort();
  } else {
    static const std::string skipped = dos::Sjis(" はこのドライブのフォルダではないので読みません。") + "\n";
    std::size_t at = 0;
    while (at < r.err.size()) {
      const std::size_t end = r.err.find('\n', at);
      if (end == std::string::npos || r.err.rfind(skipped, end + 1 - skipped.size()) != end + 1 - skipped.size()) {
        std::abort();
      }
      at = end + 1;
    }
    if (r.status != 0 || !FuzzExists("DEVAZU_T.txt")) std::abort();
  }
  // The tree list (a name of its own, treedata-XXXXXX.kvd) and the report's
  // temporary file never outlive a run.
  if (DIR* folder = opendir(FuzzFolder().c_str())) {
    while (dirent* e = readdir(folder)) {
      const std::string name = e->d_name;
      if (name.rfind("treedata-", 0) == 0 || name.rfind(".DEVAZU", 0) == 0) std::abort();
    }
    closedir(folder);
  }
  return 0;
}
