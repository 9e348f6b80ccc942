// The reference for the description merge: the unavoidable I/O of it (read
// KORU.DIF and the description files, write koru.tmp, fsync it, rename it
// over KORU.DIF, fsync the folder) with the least work between. The record
// names are read first, into a flat hash table; then each description file
// of the folder's one listing, in list order, marks the record names that
// stand in its upper-cased name (each piece of it as long as some record
// name, looked up once), so that every record finds the first file holding
// its name in one look-up as the catalogue is copied through. A title
// longer than the read chunk is never held: it is passed over, and copied
// through from the catalogue read again where the record keeps it. See
// support/ref_kit.h. Run in the catalogue's folder.
#include <dirent.h>

#include <string>
#include <vector>

#include "ref_kit.h"

namespace {

void Upper(char* s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (ref::Lead(c)) {
      // Full-width a-z (0x82 0x81..0x9A) become A-Z (0x82 0x60..0x79).
      if (c == 0x82 && i + 1 < n) {
        const unsigned char t = static_cast<unsigned char>(s[i + 1]);
        if (t >= 0x81 && t <= 0x9A) s[i + 1] = static_cast<char>(t - 0x21);
      }
      ++i;
    } else if (c >= 'a' && c <= 'z') {
      s[i] = static_cast<char>(c - 32);
    }
  }
}

bool Candidate(unsigned char kind) { return kind == 3 || kind == 4; }

// The catalogue's records, one after another. A record's views hold until
// the next one is asked for.
class Records {
 public:
  struct Record {
    std::string_view name, ext, title;  // title: empty when not `titleWhole`
    bool titleWhole = true;
    std::uint64_t titleAt = 0, titleSize = 0;  // where in the file the title lies
    const char* fixed = nullptr;               // its 12 bytes
  };

  explicit Records(const char* name) : buf_(kChunk) {
    fd_ = ::open(name, O_RDONLY | O_CLOEXEC);
    if (fd_ < 0) ref::Die(name);
    end_ = ref::ReadSome(fd_, buf_.data(), buf_.size());
    ended_ = end_ < buf_.size();
  }
  ~Records() { ::close(fd_); }
  int fd() const { return fd_; }
  // The header's 107 bytes (the file holds them).
  std::string_view Header() {
    pos_ = end_ < 107 ? end_ : 107;
    return std::string_view(buf_.data(), pos_);
  }

  bool Next(Record& r) {
    for (;;) {
      const char* p = buf_.data();
      const char* l0 = Find(pos_);
      const char* l1 = l0 ? Find(l0 - p + 1) : nullptr;
      const char* l2 = l1 ? Find(l1 - p + 1) : nullptr;
      if (l2 && static_cast<std::size_t>(l2 - p) + 13 <= end_) {
        r.name = std::string_view(p + pos_, static_cast<std::size_t>(l0 - p) - pos_);
        r.ext = std::string_view(l0 + 1, static_cast<std::size_t>(l1 - l0 - 1));
        r.title = std::string_view(l1 + 1, static_cast<std::size_t>(l2 - l1 - 1));
        r.titleWhole = true;
        r.fixed = l2 + 1;
        pos_ = static_cast<std::size_t>(l2 - p) + 13;
        return true;
      }
      if (ended_) return false;  // what is left is no whole record
      if (pos_ > 0) {
        if (!More()) return false;
        continue;
      }
      // The chunk holds no whole record: one with a long title (its name
      // and extension are short).
      if (!l1) ref::Die("a record's name too long");
      return LongRecord(r, static_cast<std::size_t>(l0 - p), static_cast<std::size_t>(l1 - p));
    }
  }

 private:
  static constexpr std::size_t kChunk = 1 << 20;

  const char* Find(std::size_t from) const {
    if (from >= end_) return nullptr;
    return static_cast<const char*>(std::memchr(buf_.data() + from, '\n', end_ - from));
  }
  // The unread rest moved to the front, more read after it; false at the
  // end of the file.
  bool More() {
    const std::size_t rest = end_ - pos_;
    std::memmove(buf_.data(), buf_.data() + pos_, rest);
    base_ += pos_;
    pos_ = 0;
    const std::size_t got = ref::ReadSome(fd_, buf_.data() + rest, buf_.size() - rest);
    end_ = rest + got;
    ended_ = end_ < buf_.size();
    return got > 0;
  }
  bool LongRecord(Record& r, std::size_t l0, std::size_t l1) {
    name_.assign(buf_.data(), l0);
    ext_.assign(buf_.data() + l0 + 1, l1 - l0 - 1);
    r.name = name_;
    r.ext = ext_;
    r.title = {};
    r.titleWhole = false;
    r.titleAt = base_ + l1 + 1;
    pos_ = l1 + 1;
    for (;;) {
      if (const char* lf = Find(pos_)) {
        pos_ = static_cast<std::size_t>(lf - buf_.data()) + 1;
        break;
      }
      pos_ = end_;
      if (!More()) return false;
    }
    r.titleSize = base_ + pos_ - 1 - r.titleAt;
    while (end_ - pos_ < 12) {
      if (!More()) return false;
    }
    r.fixed = buf_.data() + pos_;
    pos_ += 12;
    return true;
  }

  int fd_ = -1;
  std::vector<char> buf_;
  std::size_t pos_ = 0, end_ = 0;
  std::uint64_t base_ = 0;  // where buf_ begins in the file
  bool ended_ = false;      // the file is read to its end
  std::string name_, ext_;
};

// The upper-cased name of a record the merge may describe; empty when it
// may not.
std::string_view Key(const Records::Record& r, std::string& key) {
  if (!Candidate(static_cast<unsigned char>(r.fixed[9])) || r.name.empty()) return {};
  key.assign(r.name);
  Upper(key.data(), key.size());
  return key;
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
  // The record names, each with the first description file holding it.
  ref::FlatTable keys;
  std::vector<bool> keyLengths;  // [n]: some record name has n bytes
  std::string key;
  {
    Records records("KORU.DIF");
    records.Header();
    Records::Record r;
    while (records.Next(r)) {
      const std::string_view k = Key(r, key);
      if (k.empty()) continue;
      bool added = false;
      keys.Insert(k, added);
      if (keyLengths.size() <= k.size()) keyLengths.resize(k.size() + 1);
      keyLengths[k.size()] = true;
    }
  }
  std::vector<std::string> names, shown;
  {
    DIR* d = opendir(".");
    if (!d) ref::Die(".");
    while (struct dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::string up = e->d_name;
      Upper(up.data(), up.size());
      const std::size_t dot = up.rfind('.');
      if (dot == std::string::npos || up.compare(dot, std::string::npos, ".IFF") != 0) continue;
      names.push_back(e->d_name);
      shown.push_back(std::move(up));
    }
    closedir(d);
  }
  std::vector<int> first(keys.size(), -1);
  for (std::size_t i = 0; i < shown.size(); ++i) {
    const std::string_view up = shown[i];
    for (std::size_t len = 1; len < keyLengths.size() && len <= up.size(); ++len) {
      if (!keyLengths[len]) continue;
      for (std::size_t a = 0; a + len <= up.size(); ++a) {
        const std::uint32_t k = keys.Find(up.substr(a, len));
        if (k != ref::FlatTable::kNone && first[k] < 0) first[k] = static_cast<int>(i);
      }
    }
  }

  std::vector<std::string> descriptions(names.size());
  std::vector<bool> read(names.size());
  const int fd = ::open("koru.tmp", O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) ref::Die("koru.tmp");
  {
    Records records("KORU.DIF");
    ref::Out out(fd), console(1);
    out.Put(records.Header());
    Records::Record r;
    std::vector<char> piece;
    while (records.Next(r)) {
      const std::string_view k = Key(r, key);
      const int hit = k.empty() ? -1 : first[keys.Find(k)];
      if (hit < 0 && r.titleWhole) {
        out.Put(r.name.data(), static_cast<std::size_t>(r.fixed + 12 - r.name.data()));
        continue;
      }
      out.Put(r.name);
      out.Put("\n", 1);
      out.Put(r.ext);
      out.Put("\n", 1);
      if (hit < 0) {
        // A long title copied through from the catalogue read again, a
        // chunk at a time.
        piece.resize(1 << 20);
        for (std::uint64_t at = r.titleAt, left = r.titleSize; left > 0;) {
          const std::size_t want = left < piece.size() ? static_cast<std::size_t>(left) : piece.size();
          const ssize_t got = ::pread(records.fd(), piece.data(), want, static_cast<off_t>(at));
          if (got <= 0) ref::Die("pread");
          out.Put(piece.data(), static_cast<std::size_t>(got));
          at += static_cast<std::uint64_t>(got);
          left -= static_cast<std::uint64_t>(got);
        }
        out.Put("\n", 1);
        out.Put(r.fixed, 12);
        continue;
      }
      if (!read[hit]) {
        descriptions[hit] = Description(ReadAll(names[hit].c_str()));
        read[hit] = true;
      }
      const std::string& text = descriptions[hit];
      console.Put(shown[hit]);
      console.Put("\n", 1);
      console.Put(text);
      console.Put("\n\n", 2);
      out.Put(text);
      out.Put("\n", 1);
      out.Put(r.fixed, 8);
      const char tail[4] = {static_cast<char>(r.fixed[8] | 0x60), r.fixed[9], r.fixed[10], 5};
      out.Put(tail, 4);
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
