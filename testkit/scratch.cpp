/*
 * Gives tests temporary folders and small helpers for files, dates and Shift-JIS text. A
 * ScratchDir makes its folder on construction, may step into it, and on destruction steps back and
 * deletes it through RemoveScratchFolder.
 */
#include "testkit/scratch.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "dos/cp932.h"

std::string MakeScratchFolder(const std::string& prefix) {
  const char* base = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset. mkdtemp overwrites the six X in place, so `tmpl` ends up
  // holding the real name.
  std::string tmpl = std::string(base && *base ? base : "/tmp") + "/" + prefix + "XXXXXX";
  if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
  return tmpl;
}

// Each folder gets its mode back before the iterator steps into it. Errors go to `ec` instead of
// being thrown, as the ScratchDir destructor calls this.
void RemoveScratchFolder(const std::string& path) {
  std::error_code ec;
  // Give back write permission that was taken away, so everything goes.
  for (auto it = std::filesystem::recursive_directory_iterator(path, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    ::chmod(it->path().c_str(), 0700);
  }
  ::chmod(path.c_str(), 0700);
  std::filesystem::remove_all(path, ec);
}

ScratchDir::ScratchDir(bool enter) {
  path_ = MakeScratchFolder("devazu-test-");
  if (enter) {
    previous_ = std::filesystem::current_path().string();
    std::filesystem::current_path(path_);
  }
}

ScratchDir::~ScratchDir() {
  std::error_code ec;
  // An empty `previous_` means the folder was never entered. Leaving comes before removal, so the
  // process does not stand in a deleted folder.
  if (!previous_.empty()) std::filesystem::current_path(previous_, ec);
  RemoveScratchFolder(path_);
}

void WriteBytes(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + path);
}

std::string ReadBytesOf(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool Exists(const std::string& path) {
  struct stat st;
  // lstat does not follow links, so a dangling symbolic link exists too.
  return ::lstat(path.c_str(), &st) == 0;
}

void MakeDirs(const std::string& path) { std::filesystem::create_directories(path); }

std::vector<std::string> ListNames(const std::string& folder) {
  std::vector<std::string> names;
  for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

std::tm CalendarTime(int year, int month, int day, int hour, int minute, int second) {
  // std::tm counts years from 1900 and months from 0: March 2024 becomes 124 and 2. The -1 below
  // leaves daylight saving for mktime to work out.
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  t.tm_sec = second;
  t.tm_isdst = -1;
  return t;
}

std::string SJ(const char* utf8) { return dos::Sjis(utf8); }
