// The reference for the folder listing: KORU.DIF of the working folder into
// DEVAZU.txt with the least work the formats allow (see support/ref_kit.h).
#include <vector>

#include "ref_kit.h"

namespace {

constexpr std::size_t kChunk = 1 << 20;

// The record at the start of buf[0, n), longer than the chunk: its title is
// streamed, keeping only the bytes its line shows (tabs dropped, at most 60,
// a lone lead byte at its end dropped), then its line is made from a short
// record of those bytes. Leaves in buf[0, n) what follows the record; false
// when the file ends inside it. Counts it as listed or not by its kind, in
// `listed`.
bool LongRecord(int in, std::vector<char>& buf, std::size_t& n, ref::Out& out, bool& listed) {
  char* p = buf.data();
  const char* l0 = static_cast<const char*>(std::memchr(p, '\n', n));
  const char* l1 = l0 ? static_cast<const char*>(std::memchr(l0 + 1, '\n', n - (l0 + 1 - p))) : nullptr;
  if (!l1) ref::Die("a record's name too long");
  std::string shortRecord(p, static_cast<std::size_t>(l1 + 1 - p));
  const std::size_t t0 = shortRecord.size();
  std::size_t at = t0;
  bool trail = false, full = false;
  std::uint64_t passed = 0;  // title bytes passed over once the shown ones are kept
  for (;;) {
    if (!full) {
      // Byte by byte while the shown bytes are not all kept: a byte after a
      // lead byte is its trail byte, whatever it is, and only a tab that
      // starts a character goes.
      for (; at < n && shortRecord.size() - t0 < 60; ++at) {
        const char c = p[at];
        if (c == '\n') break;
        if (trail) {
          shortRecord += c;
          trail = false;
        } else if (c != '\t') {
          shortRecord += c;
          trail = ref::Lead(static_cast<unsigned char>(c));
        }
      }
      if (at < n && p[at] == '\n') {
        if (trail) shortRecord.pop_back();  // a lone lead byte last
        break;
      }
      full = shortRecord.size() - t0 == 60;
    }
    if (full) {
      // The line is whole: the rest of the title is only passed over.
      if (const void* lf = at < n ? std::memchr(p + at, '\n', n - at) : nullptr) {
        const std::size_t lfAt = static_cast<std::size_t>(static_cast<const char*>(lf) - p);
        passed += lfAt - at;
        at = lfAt;
        // The title ends right after the kept bytes: a lone lead byte there
        // is last.
        if (passed == 0 && trail) shortRecord.pop_back();
        break;
      }
      passed += n - at;
    }
    n = ref::ReadSome(in, p, kChunk);
    if (n == 0) return false;
    at = 0;
  }
  // The LF at `at`, then the 12 fixed bytes.
  ++at;
  std::memmove(p, p + at, n - at);
  n -= at;
  n += ref::ReadSome(in, p + n, kChunk - n);
  if (n < 12) return false;
  shortRecord += '\n';
  const std::size_t t1 = shortRecord.size() - 1;
  shortRecord.append(p, 12);
  std::memmove(p, p + 12, n - 12);
  n -= 12;
  const unsigned char kind = static_cast<unsigned char>(shortRecord[t1 + 10]);
  listed = kind == 3 || kind == 4;
  if (!listed) return true;
  ref::Masks m;
  m.Compute(shortRecord.data(), shortRecord.size());
  char* o = out.Room(19 + 66 + 2);
  const char* q = shortRecord.data();
  const std::size_t n1 = static_cast<std::size_t>(static_cast<const char*>(std::memchr(q, '\n', t0)) - q);
  const std::size_t len = ref::TableLine(o, m, q, 0, n1, n1 + 1, t0 - 1, t0, t1,
                                         static_cast<unsigned char>(q[t1 + 9]), false, 60, false);
  o[len] = '\r';
  o[len + 1] = '\n';
  out.Advance(len + 2);
  return true;
}

}  // namespace

int main() {
  const int in = ::open("KORU.DIF", O_RDONLY | O_CLOEXEC);
  if (in < 0) ref::Die("KORU.DIF");
  ref::Replacement report("DEVAZU.txt");
  const int fd = report.fd();
  std::vector<char> buf(kChunk + 4096);
  std::size_t n = ref::ReadSome(in, buf.data(), kChunk);
  ref::Out out(fd);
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
    const char* p = buf.data();
    m.Compute(p, n);
    start = ref::EachRecord(m, start, n, [&](std::size_t n0, std::size_t n1, std::size_t e0, std::size_t e1,
                                             std::size_t t0, std::size_t t1, std::size_t fixed) {
      const unsigned char kind = static_cast<unsigned char>(p[fixed + 9]);
      if (kind != 3 && kind != 4) return;
      char* o = out.Room(19 + 66 + 2);
      const std::size_t len = ref::TableLine(o, m, p, n0, n1, e0, e1, t0, t1,
                                             static_cast<unsigned char>(p[fixed + 8]), false, 60, true);
      o[len] = '\r';
      o[len + 1] = '\n';
      out.Advance(len + 2);
      ++count;
    });
    if (start == 0 && n == kChunk) {
      // A full chunk and no whole record in it: a record with a long title.
      bool listed = false;
      if (!LongRecord(in, buf, n, out, listed)) break;
      if (listed) ++count;
      continue;
    }
    const std::size_t rest = n - start;
    std::memmove(buf.data(), buf.data() + start, rest);
    const std::size_t got = ref::ReadSome(in, buf.data() + rest, kChunk - rest);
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
