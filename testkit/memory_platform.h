// A platform whose disks are in memory, for unit tests, fuzzers and
// benchmarks: folders and files in one tree of host names ("/c/SUB/A.IFF"),
// drives mapped onto its folders, a working folder, an environment and a
// console of its own, and a STOP key a test presses. DOS paths lead to its
// entries by the same name rules as on the host, and its operations fail
// with the same numbers for the same cases (a missing file 53, a missing
// folder 76, an unmapped drive 71, a folder opened as a file 75...).
#pragma once

#include <csignal>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dos/dos_path.h"
#include "dos/platform.h"

class MemoryPlatform final : public dos::Platform {
 public:
  // Installs itself as the platform in use; the one before comes back when
  // it goes. It starts with no drive mapped, the empty folder "/work" the
  // working folder and "/tmp" the host's temporary folder.
  MemoryPlatform();
  ~MemoryPlatform() override;

  // --- setting up (host paths: "/" separated, from the tree's root, or
  // from the working folder when they do not begin with "/") ---
  // Drive `letter`'s root is `folder` (made when missing).
  void MapDrive(char letter, const std::string& folder);
  void UnmapDrive(char letter);
  void SetWorkingFolder(const std::string& folder);  // made when missing
  void AddFolder(const std::string& path);            // and its parents
  // A file of these bytes (its folders made), modified at `modified`
  // (seconds since 1970, UTC); a read-only one has no write permission.
  void AddFile(const std::string& path, const std::string& bytes, std::int64_t modified = kDefaultTime,
               bool readOnly = false);
  // A file's or folder's modification time (seconds since 1970, UTC).
  void SetModified(const std::string& path, std::int64_t modified);
  void Remove(const std::string& path);
  // The permission bits an entry was made with: 0600 for a private
  // temporary, 0666 for every other file, 0777 for a folder; 0 when missing.
  unsigned Mode(const std::string& path) const;  // a file, or a folder with all it holds
  bool Exists(const std::string& path) const;
  // The bytes of a file, or nothing when there is no file there.
  std::optional<std::string> FileBytes(const std::string& path) const;
  // The same, empty when there is no file there.
  std::string Bytes(const std::string& path) const { return FileBytes(path).value_or(""); }
  // The names in a folder, in the order it lists them (byte order).
  std::vector<std::string> Names(const std::string& folder) const;
  void PressStop() { stop_ = 1; }

  static constexpr std::int64_t kDefaultTime = 946684800;  // 2000-01-01 00:00:00 UTC
  std::int64_t clock = kDefaultTime;  // what a written file is stamped with
  std::map<std::string, std::string> env;
  std::string console, errors, output;
  dos::Charset reportCharset = dos::Charset::kCp932;
  int consoleFailure = 0;

  int Open(const dos::Path& path, dos::OpenMode mode, int& handle) override;
  int Read(int handle, char* buffer, std::size_t n, std::size_t& got) override;
  int Write(int handle, const char* data, std::size_t n) override;
  int Seek(int handle, std::uint64_t offset) override;
  int Sync(int handle) override;
  int Close(int handle) override;
  void CloseAll() override { files_.clear(); }
  int Delete(const dos::Path& path) override;
  int RemoveEntry(const dos::Path& path) override;
  int Replace(const dos::Path& from, const dos::Path& to, const dos::ReplaceOptions& options) override;
  int CreateTemporary(const dos::Path& near, dos::TempKind kind, dos::Path& path, int& handle) override;
  int Identify(const dos::Path& path, dos::FileIdentity& identity) override;
  int IdentifyOpen(int handle, dos::FileIdentity& identity) override;
  int LockFolder(const dos::Path& folder) override;
  int OpenListing(const dos::Path& path, int& listing) override;
  int NextEntry(int listing, std::string& name) override;
  int DescribeEntry(int listing, dos::FolderEntry& entry, dos::EntryDetail what) override;
  void CloseListing(int listing) override { listings_.erase(listing); }
  void ConsoleWrite(const std::string& bytes) override { console += bytes; }
  void ErrorWrite(const std::string& bytes) override { errors += bytes; }
  int ConsoleFlush() override { return consoleFailure; }
  int OutputWrite(std::span<const std::string_view> pieces) override;
  dos::Charset ReportCharset() override { return reportCharset; }
  std::optional<std::string> GetEnv(const std::string& name) override;
  int DriveState(char letter) override;
  std::string FullPath(const dos::Path& path) override;
  void Reset() override;

 private:
  struct Node {
    bool isFolder = false;
    bool readOnly = false;
    unsigned mode = 0666;
    std::uint64_t inode = 0;
    std::int64_t modified = kDefaultTime;
    std::shared_ptr<std::string> bytes = std::make_shared<std::string>();
    std::map<std::string, std::shared_ptr<Node>> children;  // by host name
  };
  using NodePtr = std::shared_ptr<Node>;
  // Where a DOS path leads: the folder (its host path and node) and the
  // last component's entry, matched or new.
  struct Target {
    std::string folderPath;
    NodePtr folder;
    std::string name;  // host name
    NodePtr node;      // nullptr when no entry has the name
    bool isFolder = false;  // the path names a folder itself
  };
  struct OpenFile {
    NodePtr node;
    std::uint64_t position = 0;
    bool writing = false;
  };
  struct OpenListingState {
    NodePtr folder;
    std::vector<std::string> names;
    std::size_t next = 0;
    std::string current;
  };

  std::string Absolute(const std::string& path) const;
  NodePtr Find(const std::string& path) const;
  NodePtr MakeFolders(const std::string& path);
  NodePtr NewNode(bool isFolder);
  int ResolveFolder(const dos::DosPath& p, std::size_t count, std::string& path, NodePtr& folder) const;
  int ResolveTarget(const dos::Path& path, bool creating, Target& t) const;
  int CurrentDrive() const;
  dos::FileIdentity IdentityOf(const Node& node) const;

  Platform* previous_;
  NodePtr root_;
  std::string drives_[26];
  std::string cwd_ = "/work";
  std::string hostTemp_ = "/tmp";
  std::map<int, OpenFile> files_;
  std::map<int, OpenListingState> listings_;
  int nextHandle_ = 1;
  int nextListing_ = 1;
  std::uint64_t nextInode_ = 1;
  int temporaries_ = 0;
  dos::StopFlag stop_{0};
};
