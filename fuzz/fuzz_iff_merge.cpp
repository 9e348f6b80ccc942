// A description file's bytes through a whole /IFF merge over a fixed
// KORU.DIF. The catalogue comes out either unchanged (the description file
// holds fewer than two lines: past the end) or with exactly the matching
// file records described by one and the same second line.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "main/frame.h"
#include "runtime/runtime.h"

namespace {

const std::string kTitle = "\x8E\x91\x97\xBF";

std::vector<FuzzRecord> Records() {
  return {
      {"ABC", "TXT", "old", 0x01, 3},  // described
      {"AB", "", "t", 0x00, 4},        // described: ABC.IFF holds AB
      {"ABC", "", "a folder", 0, 1},   // not a file record
      {"", "", "", 0, 3},              // an empty name matches nothing
      {"XYZ", "", "x", 0x60, 3},       // no description file
      {"abc", "", "lower", 0, 3},      // described: case is ignored
  };
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::vector<FuzzRecord> records = Records();
  const std::string before = FuzzCatalogue(kTitle, records);
  FuzzWrite("KORU.DIF", before);
  FuzzWrite("ABC.IFF", std::string(reinterpret_cast<const char*>(data), size));
  RunResult r = FuzzRun({"/IFF"});
  const std::string after = FuzzRead("KORU.DIF");
  // What the run says on standard error names the description file on
  // every line: why it was refused (cut short, or UTF-8 that Shift-JIS
  // cannot hold, then once per record left undescribed), or, when it
  // merged, that it reads as both charsets.
  bool everyLineNamesIt = !r.err.empty() && r.err.back() == '\n';
  for (std::size_t at = 0, end; everyLineNamesIt && at < r.err.size(); at = end + 1) {
    end = r.err.find('\n', at);
    everyLineNamesIt = r.err.substr(at, end - at).find("ABC.IFF") != std::string::npos;
  }
  if (r.status == 1) {
    if (after != before || !everyLineNamesIt) std::abort();
    if (FuzzExists("koru.tmp")) std::abort();
    return 0;
  }
  if (r.status != 0 || !(r.err.empty() || everyLineNamesIt)) std::abort();
  // The description as the first record took it; it holds no LF.
  const std::size_t start = 107 + 8;  // the header, "ABC\nTXT\n"
  const std::size_t end = after.find('\n', start);
  if (after.size() < start || end == std::string::npos) std::abort();
  const std::string description = after.substr(start, end - start);
  std::vector<FuzzRecord> merged = records;
  for (FuzzRecord* m : {&merged[0], &merged[1], &merged[5]}) {
    m->title = description;
    m->flag |= 0x60;
    m->mark = 0x05;
  }
  if (after != FuzzCatalogue(kTitle, merged)) std::abort();
  if (FuzzRead("ABC.IFF") != std::string(reinterpret_cast<const char*>(data), size)) std::abort();
  return 0;
}
