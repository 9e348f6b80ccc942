// The reference for the catalogue check: each entry of a catalogue list
// answered from one listing per folder (the folder's names, letter case
// folded, in a hash set), the missing ones written to the report. See
// support/ref_kit.h. Usage: ref_check LIST SHOWN-NAME DRIVE-A-ROOT REPORT.
#include <dirent.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "ref_kit.h"

namespace {

// A two-byte character is stepped over whole, because its second byte may lie in the a-z range:
// 0x83 0x61 stays as it is, while a plain "a" (0x61) becomes "A" (0x41).
void Fold(std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (ref::Lead(c)) {
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      s[i] = static_cast<char>(c - 32);
    }
  }
}

struct Listing {
  bool listable = false;
  std::unordered_map<std::string, std::string> names;  // folded name -> host name
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) return 2;
  const int in = ::open(argv[1], O_RDONLY | O_CLOEXEC);
  if (in < 0) ref::Die(argv[1]);
  std::string list;
  {
    char chunk[1 << 16];
    for (std::size_t got; (got = ref::ReadSome(in, chunk, sizeof chunk)) > 0;) list.append(chunk, got);
    ::close(in);
  }
  ref::Replacement replacement(argv[4]);
  ref::Out report(replacement.fd()), console(1);
  const std::string root = argv[3];
  const std::string fileLabel = "\xcc\xa7\xb2\xd9\x96\xbc\x81\x46", titleLabel = "Title \x81\x46";
  const std::string missing =
      "\x8c\xa9\x82\xc2\x82\xa9\x82\xe8\x82\xdc\x82\xb9\x82\xf1\x81\x49\x81\x49" + std::string(43, '.');
  console.Put("\x82\x62\x82\x6f\x82\x6b\x83\x74\x83\x40\x83\x43\x83\x8b\x83\x60\x83\x46\x83\x62\x83\x4e\x92\x86.....\n");
  std::string title = list.substr(27, 60);
  title.resize(title.find('\0') == std::string::npos ? title.size() : title.find('\0'));
  const std::string header[] = {fileLabel + argv[2], titleLabel + title, ""};
  for (const std::string& h : header) report.Line(h);
  for (const std::string& h : header) {
    console.Put(h);
    console.Put("\n", 1);
  }
  // Folder listings by the host path of the folder.
  std::unordered_map<std::string, Listing> listings;
  // try_emplace enters an empty listing on the first ask, so a folder that cannot be opened is
  // remembered as empty and not tried again. The reference given back stays good while later
  // folders are added, since an unordered_map does not move its elements.
  auto listingOf = [&](const std::string& host) -> Listing& {
    auto [it, fresh] = listings.try_emplace(host);
    if (!fresh) return it->second;
    DIR* d = opendir(host.c_str());
    if (!d) return it->second;
    it->second.listable = true;
    while (struct dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::string f = e->d_name;
      Fold(f);
      // Of two host names that fold alike, emplace keeps the one readdir gave first.
      it->second.names.emplace(std::move(f), e->d_name);
    }
    closedir(d);
    return it->second;
  };
  std::string folded, folder;
  // The title field, 60 bytes from offset 27, ends at 87, where the first entry begins.
  std::size_t pos = 87;
  while (pos < list.size()) {
    std::string_view texts[6];
    bool whole = true;
    for (std::string_view& t : texts) {
      const std::size_t lf = list.find('\n', pos);
      if (lf == std::string::npos) {
        whole = false;
        break;
      }
      t = std::string_view(list).substr(pos, lf - pos);
      pos = lf + 1;
    }
    if (!whole) break;
    // The 10 bytes after the sixth LF are stepped over unsearched, so one of them that equals LF
    // does not shift the next entry.
    pos += 10;
    std::string path(texts[0]);
    path.append(texts[2]).append(texts[3]);
    console.Put(path);
    console.Put("\n", 1);
    // The folder: the drive's root, then each component between the "\"s.
    folder = root;
    bool found = true;
    // Offset 3 is past the drive part. For "A:\SUB\X.TXT" the loop takes "SUB" (3 up to 6), goes
    // down to root/SUB and sets at to 7, which leaves "X.TXT" for the look-up after the loop.
    std::size_t at = 3, next;
    while ((next = path.find('\\', at)) != std::string::npos) {
      folded.assign(path, at, next - at);
      Fold(folded);
      Listing& l = listingOf(folder);
      auto it = l.names.find(folded);
      if (it == l.names.end()) {
        found = false;
        break;
      }
      folder += '/';
      folder += it->second;
      at = next + 1;
    }
    if (found) {
      folded.assign(path, at);
      Fold(folded);
      // The listing holds files and folders alike, so a name of either kind counts as present.
      found = listingOf(folder).names.count(folded) != 0;
    }
    if (!found) {
      console.Put(missing);
      console.Put("\n\n", 2);
      report.Line(path);
      report.Line(texts[5]);
      report.Line("");
    }
  }
  // This has to come before Commit, which closes the descriptor. The flush in the destructor then
  // finds nothing left to write.
  report.Flush();
  console.Flush();
  replacement.Commit();
  return 0;
}
