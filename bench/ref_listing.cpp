// The reference for the folder listing: KORU.DIF of the working folder into
// DEVAZU.txt with the least work the formats allow (see support/ref_kit.h).
#include <vector>

#include "ref_kit.h"

int main() {
  constexpr std::size_t kChunk = 1 << 20;
  const int in = ::open("KORU.DIF", O_RDONLY | O_CLOEXEC);
  if (in < 0) ref::Die("KORU.DIF");
  ref::Replacement report("DEVAZU.txt");
  const int fd = report.fd();
  std::vector<char> buf(kChunk + 4096);
  std::size_t n = ref::ReadSome(in, buf.data(), kChunk);
  ref::Out out(fd);
  // The title field is bytes 27 to 106. A shorter file gives what it has of it: 50 bytes leave 23,
  // and 27 or fewer leave none.
  std::string title(buf.data() + 27, n >= 107 ? 80 : (n > 27 ? n - 27 : 0));
  title.resize(title.find('\0') == std::string::npos ? title.size() : title.find('\0'));
  out.Line("Directory:" + title.substr(0, 60));
  std::string console = "Directory:" + title + "\n";
  (void)!::write(1, console.data(), console.size());
  out.Line("Filename    |File |Title");
  const char* rule = "------------+-----+------------------------------------------------------------";
  out.Line(rule);
  long count = 0;
  std::size_t start = n >= 107 ? 107 : n;
  ref::Masks m;
  for (;;) {
    // Taken anew each round, since the resize below may move the buffer.
    const char* p = buf.data();
    m.Compute(p, n);
    start = ref::EachRecord(m, start, n, [&](std::size_t n0, std::size_t n1, std::size_t e0, std::size_t e1,
                                             std::size_t t0, std::size_t t1, std::size_t fixed) {
      const unsigned char kind = static_cast<unsigned char>(p[fixed + 9]);
      if (kind != 3 && kind != 4) return;
      // The columns take 19 bytes, the title at most 60 and the line end 2, so 81 of these 87 can
      // be used.
      char* o = out.Room(19 + 66 + 2);
      const std::size_t len = ref::TableLine(o, m, p, n0, n1, e0, e1, t0, t1,
                                             static_cast<unsigned char>(p[fixed + 8]), false, 60, true);
      o[len] = '\r';
      o[len + 1] = '\n';
      out.Advance(len + 2);
      ++count;
    });
    // A record cut by the end of the chunk goes to the front and is completed by the next read.
    // With n 1048576 and start 1048500, 76 bytes are carried and up to 1048500 are read behind
    // them.
    const std::size_t rest = n - start;
    // The buffer grows before the read could be left without room: a read of no bytes would pass
    // for the end of the file.
    if (rest >= buf.size() / 2) buf.resize(buf.size() * 2);
    std::memmove(buf.data(), buf.data() + start, rest);
    const std::size_t got = ref::ReadSome(in, buf.data() + rest, buf.size() - 4096 - rest);
    if (got == 0) break;
    n = rest + got;
    start = 0;
  }
  out.Line(rule);
  char footer[64];
  const int len = std::snprintf(footer, sizeof footer, "File number: %5ld", count);
  out.Line(std::string_view(footer, static_cast<std::size_t>(len)));
  out.Flush();
  report.Commit();
  return 0;
}
