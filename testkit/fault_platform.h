// A platform for tests: passes every operation to the platform it wraps (the
// one in use when it was made: the host's own, or a memory platform),
// captures the console, and fails the N-th operation of a chosen kind with a
// chosen failure number, or presses the STOP key at it.
#pragma once

#include <map>
#include <optional>
#include <string>

#include "dos/platform.h"

class FaultPlatform final : public dos::Platform {
 public:
  enum class Op {
    // Every file operation below, up to kOutput. The kinds after it are
    // failed by their own kind alone: a failed search is no entry found,
    // which a run takes as nothing there rather than as a failure.
    kAny, kOpen, kRead, kWrite, kSync, kClose, kDelete, kReplace, kCreateTemporary, kIdentify, kLock, kOutput,
    kSeek, kDriveState, kListFolder, kNextEntry, kDescribeEntry
  };

  // Installs itself as the platform in use, wrapping the one in use before.
  FaultPlatform();
  explicit FaultPlatform(dos::Platform& wrapped);
  ~FaultPlatform() override;  // puts back the platform it wrapped

  // The n-th operation of kind `op` (counted from 1) fails with `failure`.
  void FailAt(Op op, int n, int failure);
  // The STOP key is pressed right after the n-th operation of kind `op`.
  void StopAt(Op op, int n);
  int Count(Op op) const;

  std::string console;  // what went to standard output, as Shift-JIS bytes
  std::string errors;   // what went to standard error
  std::string output;   // data bytes written to standard output (the exports)
  std::map<std::string, std::optional<std::string>> env;  // overrides the host's
  dos::Charset reportCharset = dos::Charset::kCp932;
  int consoleFailure = 0;  // what ConsoleFlush tells

  int Open(const dos::Path& path, dos::OpenMode mode, int& handle) override;
  int Read(int handle, char* buffer, std::size_t n, std::size_t& got) override;
  int Write(int handle, const char* data, std::size_t n) override;
  int Sync(int handle) override;
  int Seek(int handle, std::uint64_t offset) override;
  int Close(int handle) override;
  void CloseAll() override;
  int Delete(const dos::Path& path) override;
  int RemoveEntry(const dos::Path& path) override;
  int Replace(const dos::Path& from, const dos::Path& to, const dos::ReplaceOptions& options) override;
  int CreateTemporary(const dos::Path& near, dos::TempKind kind, dos::Path& path, int& handle) override;
  int Identify(const dos::Path& path, dos::FileIdentity& identity) override;
  int IdentifyOpen(int handle, dos::FileIdentity& identity) override;
  int LockFolder(const dos::Path& folder) override;
  int WatchWriters(int handle) override { return real_.WatchWriters(handle); }
  int OpenListing(const dos::Path& path, int& listing) override;
  int NextEntry(int listing, std::string& name) override;
  int DescribeEntry(int listing, dos::FolderEntry& entry, dos::EntryDetail what) override;
  void CloseListing(int listing) override { real_.CloseListing(listing); }
  void ConsoleWrite(const std::string& bytes) override { console += bytes; }
  void ErrorWrite(const std::string& bytes) override { errors += bytes; }
  int ConsoleFlush() override { return consoleFailure; }
  int OutputWrite(std::span<const std::string_view> pieces) override;
  dos::Charset ReportCharset() override { return reportCharset; }
  std::optional<std::string> GetEnv(const std::string& name) override;
  void Reset() override;
  int DriveState(char letter) override;
  std::string FullPath(const dos::Path& path) override { return real_.FullPath(path); }
  bool StopRequested() override { return stopped_; }

 private:
  // Counts an operation; returns the failure to inject, or 0.
  int Step(Op op);

  dos::Platform& real_;
  std::map<Op, int> counts_;
  std::map<Op, std::pair<int, int>> failures_;  // op -> (n, failure)
  std::map<Op, int> stops_;
  bool stopped_ = false;
};
