// The reference for the description merge: the unavoidable I/O of it (read
// KORU.DIF and the description files, write koru.tmp, fsync it, rename it
// over KORU.DIF, fsync the folder) with the least work between: the folder
// listed once for *.IFF, every substring of every upper-cased description
// file name in one hash map keeping the first file in list order, one
// look-up per record. See support/ref_kit.h. Run in the catalogue's folder.
#include <dirent.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "ref_kit.h"

namespace {

void Upper(std::string& s) {
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (ref::Lead(c)) {
      // Full-width a-z (0x82 0x81..0x9A) become A-Z (0x82 0x60..0x79).
      if (c == 0x82 && i + 1 < s.size()) {
        const unsigned char t = static_cast<unsigned char>(s[i + 1]);
        if (t >= 0x81 && t <= 0x9A) s[i + 1] = static_cast<char>(t - 0x21);
      }
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      s[i] = static_cast<char>(c - 32);
    }
  }
}

std::string ReadAll(const char* name) {
  const int fd = ::open(name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) ref::Die(name);
  std::string bytes;
  char chunk[1 << 16];
  for (std::size_t got; (got = ref::ReadSome(fd, chunk, sizeof chunk)) > 0;) bytes.append(chunk, got);
  ::close(fd);
  return bytes;
}

// The second line of a description file: lines end at CR (and an LF after
// it); NULs and LFs are dropped.
std::string Description(const std::string& bytes) {
  std::size_t at = bytes.find('\r');
  if (at == std::string::npos) return {};
  at += (at + 1 < bytes.size() && bytes[at + 1] == '\n') ? 2 : 1;
  std::string line;
  for (; at < bytes.size() && bytes[at] != '\r'; ++at) {
    if (bytes[at] != '\0' && bytes[at] != '\n') line += bytes[at];
  }
  return line;
}

}  // namespace

int main() {
  std::vector<std::string> names;
  {
    DIR* d = opendir(".");
    if (!d) ref::Die(".");
    while (struct dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::string up = e->d_name;
      Upper(up);
      const std::size_t dot = up.rfind('.');
      if (dot != std::string::npos && up.compare(dot, std::string::npos, ".IFF") == 0) names.push_back(e->d_name);
    }
    closedir(d);
  }
  std::unordered_map<std::string, int> first;
  std::vector<std::string> shown(names.size());
  for (std::size_t i = 0; i < names.size(); ++i) {
    std::string up = names[i];
    Upper(up);
    shown[i] = up;
    for (std::size_t a = 0; a < up.size(); ++a) {
      for (std::size_t b = a + 1; b <= up.size(); ++b) first.emplace(up.substr(a, b - a), static_cast<int>(i));
    }
  }
  std::vector<std::string> descriptions(names.size());
  std::vector<bool> read(names.size());
  const std::string dif = ReadAll("KORU.DIF");
  const int fd = ::open("koru.tmp", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) ref::Die("koru.tmp");
  {
    ref::Out out(fd), console(1);
    out.Put(dif.data(), 107);
    std::string key;
    std::size_t pos = 107;
    while (pos < dif.size()) {
      const std::size_t l0 = dif.find('\n', pos), l1 = dif.find('\n', l0 + 1), l2 = dif.find('\n', l1 + 1);
      if (l2 == std::string::npos || l2 + 13 > dif.size()) break;
      const std::size_t fixed = l2 + 1, end = fixed + 12;
      const unsigned char kind = static_cast<unsigned char>(dif[fixed + 9]);
      int hit = -1;
      if ((kind == 3 || kind == 4) && l0 > pos) {
        key.assign(dif, pos, l0 - pos);
        Upper(key);
        auto it = first.find(key);
        if (it != first.end()) hit = it->second;
      }
      if (hit < 0) {
        out.Put(dif.data() + pos, end - pos);
      } else {
        if (!read[hit]) {
          descriptions[hit] = Description(ReadAll(names[hit].c_str()));
          read[hit] = true;
        }
        const std::string& text = descriptions[hit];
        console.Put(shown[hit]);
        console.Put("\n", 1);
        console.Put(text);
        console.Put("\n\n", 2);
        out.Put(dif.data() + pos, l1 + 1 - pos);
        out.Put(text);
        out.Put("\n", 1);
        out.Put(dif.data() + fixed, 8);
        char tail[4] = {static_cast<char>(dif[fixed + 8] | 0x60), dif[fixed + 9], dif[fixed + 10], 5};
        out.Put(tail, 4);
      }
      pos = end;
    }
    out.Flush();
  }
  if (::fsync(fd) != 0) ref::Die("fsync");
  ::close(fd);
  if (::rename("koru.tmp", "KORU.DIF") != 0) ref::Die("rename");
  const int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir < 0 || ::fsync(dir) != 0) ref::Die("fsync .");
  ::close(dir);
  return 0;
}
