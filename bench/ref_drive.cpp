// The reference for the whole-drive report: KORUTREE.DAT at the drive root
// read, then each folder's KORU.DIF listed into one report, with the fewest
// system calls per folder: the folder opened below its parent's handle, one
// listing of it (getdents until it comes back empty), KORU.DIF opened by the
// name found there, one read (a short read is the end of the file), a
// close. See support/ref_kit.h. Usage: ref_drive ROOT REPORT.
#include <dirent.h>
#include <sys/syscall.h>

#include <string>
#include <vector>

#include "ref_kit.h"

namespace {

struct Folder {
  int fd = -1;
  std::vector<std::string> names;  // the entries of the folder
};

std::string Fold(std::string s) {
  for (char& c : s) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  }
  return s;
}

struct Dirent {
  ino64_t d_ino;
  off64_t d_off;
  unsigned short d_reclen;
  unsigned char d_type;
  char d_name[1];
};

void List(Folder& f) {
  alignas(8) char buf[32768];
  for (;;) {
    const long n = syscall(SYS_getdents64, f.fd, buf, sizeof buf);
    if (n <= 0) break;
    for (long at = 0; at < n;) {
      const auto* d = reinterpret_cast<const Dirent*>(buf + at);
      if (d->d_name[0] != '.') f.names.emplace_back(d->d_name);
      at += d->d_reclen;
    }
  }
}

// The host name of `name` among a folder's entries: the same bytes, else
// the same but for letter case; empty when none.
std::string Find(const Folder& f, const std::string& name) {
  for (const std::string& n : f.names) {
    if (n == name) return n;
  }
  const std::string folded = Fold(name);
  for (const std::string& n : f.names) {
    if (Fold(n) == folded) return n;
  }
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) return 2;
  ref::Replacement report(argv[2]);
  const int fd = report.fd();
  ref::Out out(fd);
  std::string console;
  std::vector<Folder> levels(16);
  levels[0].fd = ::open(argv[1], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (levels[0].fd < 0) ref::Die(argv[1]);
  List(levels[0]);
  std::string tree;
  {
    const int t = ::openat(levels[0].fd, Find(levels[0], "KORUTREE.DAT").c_str(), O_RDONLY | O_CLOEXEC);
    if (t < 0) ref::Die("KORUTREE.DAT");
    char chunk[1 << 16];
    for (std::size_t got; (got = ref::ReadSome(t, chunk, sizeof chunk)) > 0;) tree.append(chunk, got);
    ::close(t);
  }
  std::vector<char> buf(1 << 20);
  ref::Masks m;
  const char* rule = "------------+-----+------------------------------------------------------------";
  int open = 0;  // levels 1..open hold open folders
  for (std::size_t r = 16; r + 16 <= tree.size(); r += 16) {
    const int level = static_cast<unsigned char>(tree[r + 15]) & 0x0F;
    std::string name(tree.data() + r, 16);
    name.resize(name.find('\0') == std::string::npos ? 16 : name.find('\0'));
    for (; open >= level && open > 0; --open) {
      ::close(levels[open].fd);
      levels[open] = Folder{};
    }
    Folder* here = &levels[0];
    if (level > 0) {
      if (open != level - 1) continue;  // a folder below one that is missing
      Folder& parent = levels[level - 1];
      const std::string host = Find(parent, name);
      if (host.empty()) continue;
      Folder& f = levels[level];
      f.fd = ::openat(parent.fd, host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
      if (f.fd < 0) continue;
      List(f);
      open = level;
      here = &f;
    }
    const std::string difName = Find(*here, "KORU.DIF");
    if (difName.empty()) continue;
    const int d = ::openat(here->fd, difName.c_str(), O_RDONLY | O_CLOEXEC);
    if (d < 0) continue;
    std::size_t n = ref::ReadSome(d, buf.data(), buf.size());
    while (n == buf.size()) {
      buf.resize(buf.size() * 2);
      n += ref::ReadSome(d, buf.data() + n, buf.size() - n);
    }
    ::close(d);
    const char* p = buf.data();
    std::string title(p + (n > 27 ? 27 : n), n >= 107 ? 80 : (n > 27 ? n - 27 : 0));
    title.resize(title.find('\0') == std::string::npos ? title.size() : title.find('\0'));
    out.Line("Directory>" + title.substr(0, 60));
    out.Line("Filename    |File |Title");
    out.Line(rule);
    console += "Directory>" + title + "\n";
    m.Compute(p, n);
    long count = 0;
    ref::EachRecord(m, n >= 107 ? 107 : n, n,
                    [&](std::size_t n0, std::size_t n1, std::size_t e0, std::size_t e1, std::size_t t0,
                        std::size_t t1, std::size_t fixed) {
                      const unsigned char kind = static_cast<unsigned char>(p[fixed + 9]);
                      if (kind != 3 && kind != 4) return;
                      char* o = out.Room(19 + 66 + 2);
                      const std::size_t len = ref::TableLine(o, m, p, n0, n1, e0, e1, t0, t1,
                                                             static_cast<unsigned char>(p[fixed + 8]), false, 60,
                                                             false);
                      o[len] = '\r';
                      o[len + 1] = '\n';
                      out.Advance(len + 2);
                      ++count;
                    });
    out.Line(rule);
    char footer[64];
    const int len = std::snprintf(footer, sizeof footer, "File number: %5ld", count);
    out.Line(std::string_view(footer, static_cast<std::size_t>(len)));
    out.Line("");
    if (console.size() > (1 << 16)) {
      (void)!::write(1, console.data(), console.size());
      console.clear();
    }
  }
  (void)!::write(1, console.data(), console.size());
  out.Flush();
  report.Commit();
  return 0;
}
