// DOS paths through the parser and the host name resolution (read-only
// opens and searches inside a scratch drive C).
#include <cstdint>
#include <string>

#include "dos/dos_path.h"
#include "dos/platform.h"
#include "dos/search.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static bool prepared = false;
  if (!prepared) {
    FuzzMakeFolder("sub");
    FuzzWrite("koru.dif", "x");
    FuzzWrite("sub/File.Txt", "y");
    FuzzWrite("\xE8\xA1\xA8.txt", "z");
    prepared = true;
  }
  std::string path(reinterpret_cast<const char*>(data), size);
  dos::DosPath parsed;
  dos::ParseDosPath(path, parsed);
  dos::Platform& host = dos::Host();
  int handle = 0;
  if (host.Open(path, dos::OpenMode::kRead, handle) == 0) host.Close(handle);
  host.FullPath(path);
  std::string found;
  for (int i = 0; i < 4 && (i == 0 ? FindFirstEntry(path, found) : FindNextEntry(found)) == 0; ++i) {
  }
  RestoreTransferArea();
  return 0;
}
