// Tree list bytes through ReadFolderText, one folder text after another up
// to the end, and one read past it.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_support.h"
#include "runtime/runtime.h"
#include "tree/tree_list.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzWrite("treedata.kvd", std::string(reinterpret_cast<const char*>(data), size));
  RunContext run;
  FileNumber list = FuzzOpen(run, "treedata.kvd");
  // A file smaller than the read-ahead is held whole, so what is left shows
  // that every read moves on.
  const bool whole = size < 32 * 1024;
  std::size_t left = size;
  while (!run.AtEnd(list)) {
    const std::string text = ReadFolderText(run, list);
    // A text ends at a line end; a quoted one at its quote, any other at a
    // comma, so no text holds both.
    if (text.find_first_of("\r\n") != std::string::npos) std::abort();
    if (text.find(',') != std::string::npos && text.find('"') != std::string::npos) std::abort();
    if (whole) {
      const std::size_t now = run.BufferedBytes(list).size();
      if (now >= left) std::abort();
      left = now;
    }
  }
  bool pastEnd = false;
  try {
    ReadFolderText(run, list);
  } catch (const FatalFailure& f) {
    pastEnd = f.number == 62;
  }
  if (!pastEnd) std::abort();
  run.CloseAllFiles();
  return 0;
}
