// KORU.DIF bytes through the folder listing, both variants.
#include <cstdint>
#include <string>

#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string bytes(reinterpret_cast<const char*>(data), size);
  FuzzWrite("KORU.DIF", bytes);
  FuzzRun({});
  FuzzRun({"/NF"});
  return 0;
}
