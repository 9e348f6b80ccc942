// The reference for the catalogue check: the list read in chunks, each
// entry answered from one listing per folder (the folder's names read first,
// then folded for letter case into a flat hash table sized for them), the
// missing ones written to the report. See support/ref_kit.h. Usage:
// ref_check LIST SHOWN-NAME DRIVE-A-ROOT REPORT.
#include <dirent.h>

#include <deque>
#include <string>
#include <vector>

#include "ref_kit.h"

namespace {

void Fold(char* s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (ref::Lead(c)) {
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      s[i] = static_cast<char>(c - 32);
    }
  }
}

// One folder's names: folded in `names`, as the host spells them in
// `hosts` (at the same number).
struct Listing {
  ref::FlatTable names;
  std::string hosts;
  std::vector<std::uint32_t> hostStarts{0};

  std::string_view Host(std::uint32_t i) const {
    return std::string_view(hosts).substr(hostStarts[i], hostStarts[i + 1] - hostStarts[i]);
  }
};

void List(const std::string& host, Listing& l) {
  DIR* d = opendir(host.c_str());
  if (!d) return;
  while (struct dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    l.hosts.append(e->d_name);
    l.hostStarts.push_back(static_cast<std::uint32_t>(l.hosts.size()));
  }
  closedir(d);
  const std::size_t count = l.hostStarts.size() - 1;
  l.names.Reserve(count);
  std::string folded;
  std::vector<std::uint32_t> order;  // host name of each folded number
  order.reserve(count);
  for (std::uint32_t i = 0; i < count; ++i) {
    folded.assign(l.Host(i));
    Fold(folded.data(), folded.size());
    bool added = false;
    l.names.Insert(folded, added);
    if (added) order.push_back(i);  // the first of names alike but for case stands
  }
  // Host names renumbered as the folded ones are.
  std::string hosts;
  std::vector<std::uint32_t> starts{0};
  for (std::uint32_t i : order) {
    hosts.append(l.Host(i));
    starts.push_back(static_cast<std::uint32_t>(hosts.size()));
  }
  l.hosts.swap(hosts);
  l.hostStarts.swap(starts);
}

// Where the six LFs of the entry at `pos` stand in [pos, n); false when they
// do not all lie there.
bool Entry(const char* p, std::size_t pos, std::size_t n, std::size_t (&lf)[6]) {
  for (std::size_t& at : lf) {
    const void* q = pos < n ? std::memchr(p + pos, '\n', n - pos) : nullptr;
    if (!q) return false;
    at = static_cast<std::size_t>(static_cast<const char*>(q) - p);
    pos = at + 1;
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) ref::Die(argv[1]);
  ref::Replacement replacement(argv[4]);
  ref::Out report(replacement.fd()), console(1);
  const std::string root = argv[3];
  const std::string fileLabel = "\xcc\xa7\xb2\xd9\x96\xbc\x81\x46", titleLabel = "Title \x81\x46";
  const std::string missing =
      "\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x49\x81\x49" + std::string(43, '.');
  console.Put("\x82\x62\x82\x6f\x82\x6b\x83\x74\x83\x40\x83\x43\x83\x8b\x83\x60\x83\x46\x83\x62\x83\x4e\x92\x86.....\n");
  constexpr std::size_t kChunk = 1 << 20;
  std::vector<char> buf(kChunk);
  std::size_t n = ref::ReadSome(in, buf.data(), buf.size());
  std::string title(buf.data() + (n > 27 ? 27 : n), n >= 87 ? 60 : (n > 27 ? n - 27 : 0));
  title.resize(title.find('\0') == std::string::npos ? title.size() : title.find('\0'));
  const std::string header[] = {fileLabel + argv[2], titleLabel + title, ""};
  for (const std::string& h : header) report.Line(h);
  for (const std::string& h : header) {
    console.Put(h);
    console.Put("\n", 1);
  }
  // Folder listings by the host path of the folder.
  ref::FlatTable folders;
  std::deque<Listing> listings;
  auto listingOf = [&](const std::string& host) -> const Listing& {
    bool added = false;
    const std::uint32_t k = folders.Insert(host, added);
    if (added) List(host, listings.emplace_back());
    return listings[k];
  };
  std::string path, folded, folder;
  std::size_t pos = n >= 87 ? 87 : n;
  bool end = n < buf.size();
  for (;;) {
    const char* p = buf.data();
    std::size_t lf[6];
    if (!Entry(p, pos, n, lf) || (!end && lf[5] + 11 > n)) {
      if (end) break;
      // The entry runs past what is read: the rest moved to the front and
      // more read after it.
      const std::size_t rest = n - pos;
      if (rest == buf.size()) buf.resize(2 * buf.size());
      std::memmove(buf.data(), buf.data() + pos, rest);
      const std::size_t got = ref::ReadSome(in, buf.data() + rest, buf.size() - rest);
      end = rest + got < buf.size();
      n = rest + got;
      pos = 0;
      continue;
    }
    const std::string_view drive(p + pos, lf[0] - pos), dir(p + lf[1] + 1, lf[2] - lf[1] - 1),
        name(p + lf[2] + 1, lf[3] - lf[2] - 1), note(p + lf[4] + 1, lf[5] - lf[4] - 1);
    pos = lf[5] + 11;
    path.assign(drive).append(dir).append(name);
    console.Put(path);
    console.Put("\n", 1);
    // The folder: the drive's root, then each component between the "\"s.
    folder = root;
    bool found = true;
    std::size_t at = 3, next;
    while ((next = path.find('\\', at)) != std::string::npos) {
      folded.assign(path, at, next - at);
      Fold(folded.data(), folded.size());
      const Listing& l = listingOf(folder);
      const std::uint32_t k = l.names.Find(folded);
      if (k == ref::FlatTable::kNone) {
        found = false;
        break;
      }
      folder += '/';
      folder += l.Host(k);
      at = next + 1;
    }
    if (found) {
      folded.assign(path, at);
      Fold(folded.data(), folded.size());
      found = listingOf(folder).names.Find(folded) != ref::FlatTable::kNone;
    }
    if (!found) {
      console.Put(missing);
      console.Put("\n\n", 2);
      report.Line(path);
      report.Line(note);
      report.Line("");
    }
  }
  ::close(in);
  report.Flush();
  console.Flush();
  replacement.Commit();
  return 0;
}
