// Fixtures for the merge tests: catalogues spelt out byte by byte, time
// stamps set on files, and a folder's names in the order the host lists them.
#pragma once

#include <dirent.h>
#include <utime.h>

#include <cstdint>
#include <ctime>
#include <stdexcept>
#include <string>
#include <vector>

#include "testkit/dif_bytes.h"
#include "testkit/memory_platform.h"
#include "testkit/scratch.h"

namespace merge_fixture {

// A 107-byte head: 25 bytes of block, a 2-byte word, the title NUL-padded.
inline std::string Head(const std::string& title = "FOLDER") { return fixture::DifHeaderBytes(title); }

struct Rec {
  std::string name, ext, title;
  std::uint8_t flag = 0x01, kind = 3, tail = 0x77, mark = 0x00;
};

inline std::string Bytes(const Rec& r) {
  static const std::string info("\x10\x20\x30\x40\x50\x60\x70\x80", 8);
  return fixture::DifRecordBytes(r.name, r.ext, r.title, r.flag, r.kind, r.tail, r.mark, info);
}

// The record as the merge leaves it when it gives it `description`.
inline Rec Merged(Rec r, const std::string& description) {
  r.title = description;
  r.flag |= 0x60;
  r.mark = 0x05;
  return r;
}

// The catalogue: head, then the records back to back.
inline std::string Catalogue(const std::vector<Rec>& records, const std::string& head = Head()) {
  std::string b = head;
  for (const Rec& r : records) b += Bytes(r);
  return b;
}

// Sets a file's modification time to the given local time.
inline void Stamp(const std::string& path, int year, int month, int day, int hour, int minute, int second) {
  std::tm t = CalendarTime(year, month, day, hour, minute, second);
  utimbuf times{};
  times.actime = times.modtime = std::mktime(&t);
  if (utime(path.c_str(), &times) != 0) throw std::runtime_error("utime failed: " + path);
}

// A local time as the seconds a file on a disk in memory is stamped with.
inline std::int64_t LocalStamp(int year, int month, int day, int hour, int minute, int second) {
  std::tm t = CalendarTime(year, month, day, hour, minute, second);
  return static_cast<std::int64_t>(std::mktime(&t));
}

// The names the directory search finds in `folder` of a disk in memory, in
// the order it lists them: hidden names left out, ASCII letters upper-cased.
inline std::vector<std::string> ListedOrder(const MemoryPlatform& disk, const std::string& folder) {
  std::vector<std::string> names;
  for (std::string name : disk.Names(folder)) {
    if (name.empty() || name[0] == '.') continue;
    for (char& c : name) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    }
    names.push_back(name);
  }
  return names;
}

// The names the directory search finds in `folder`, in the host's order:
// hidden names left out, ASCII letters upper-cased.
inline std::vector<std::string> ListedOrder(const std::string& folder) {
  std::vector<std::string> names;
  DIR* d = opendir(folder.c_str());
  if (!d) throw std::runtime_error("cannot list " + folder);
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;
    for (char& c : name) {
      if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 0x20);
    }
    names.push_back(name);
  }
  closedir(d);
  return names;
}

}  // namespace merge_fixture
