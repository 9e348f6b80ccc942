// Scratch folders and byte files for tests, fuzzers and benchmarks.
#pragma once

#include <ctime>
#include <string>
#include <vector>

// A fresh folder under the system's temporary folder, removed with all it
// holds when the object goes. With `enter`, it is also the working folder
// while it lives.
class ScratchDir {
 public:
  explicit ScratchDir(bool enter = true);
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;
  const std::string& path() const { return path_; }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
  std::string previous_;
};

// A fresh folder under the system's temporary folder, its name beginning
// with `prefix`; and the removal of such a folder with all it holds (write
// permission taken away inside it given back first).
std::string MakeScratchFolder(const std::string& prefix);
void RemoveScratchFolder(const std::string& path);

void WriteBytes(const std::string& path, const std::string& bytes);
std::string ReadBytesOf(const std::string& path);  // empty when missing
bool Exists(const std::string& path);
void MakeDirs(const std::string& path);
// The names in a folder, sorted.
std::vector<std::string> ListNames(const std::string& folder);
// A calendar date and time as the fields of a std::tm (for mktime, which
// takes it as local time, or timegm, as UTC).
std::tm CalendarTime(int year, int month, int day, int hour, int minute, int second);
// A string from UTF-8 program text as Shift-JIS bytes.
std::string SJ(const char* utf8);
