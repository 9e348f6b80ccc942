// The platform operations over a POSIX host, put together from the parts
// that know the host: the names a DOS path leads to (host_names), files by
// handle (host_files), folder listings (host_listings), and the console,
// environment and STOP key (host_console).
#include <csignal>
#include <ctime>

#include "dos/cp932.h"
#include "dos/host_console.h"
#include "dos/host_files.h"
#include "dos/host_listings.h"
#include "dos/host_names.h"
#include "dos/platform.h"

namespace dos {

namespace {

class PosixPlatform final : public Platform {
 public:
  PosixPlatform() {
    std::signal(SIGXFSZ, SIG_IGN);  // a file-size limit is a full disk, not a crash
    stopFlag = &g_stopRequested;
    Reset();
  }

  void Reset() override {
    files_.Reset();
    listings_.Reset();
    names_.Reset();
    console_.Reset();
    tzset();
  }

  int Open(const Path& path, OpenMode mode, int& handle) override { return files_.Open(path, mode, handle); }
  // A name found in its folder's listing is there; only a symbolic link (or
  // an entry of unknown kind) is asked of the host.
  int Locate(const Path& path) override { return files_.Locate(path); }
  int Read(int handle, char* buffer, std::size_t n, std::size_t& got) override {
    return files_.Read(handle, buffer, n, got);
  }
  int Write(int handle, const char* data, std::size_t n) override { return files_.Write(handle, data, n); }
  int Seek(int handle, std::uint64_t offset) override { return files_.Seek(handle, offset); }
  int Sync(int handle) override { return files_.Sync(handle); }
  int Close(int handle) override { return files_.Close(handle); }
  void CloseAll() override { files_.CloseAll(); }
  int Delete(const Path& path) override { return files_.Delete(path); }
  int RemoveEntry(const Path& path) override { return files_.RemoveEntry(path); }
  int Replace(const Path& from, const Path& to, const ReplaceOptions& options) override {
    return files_.Replace(from, to, options);
  }
  int CreateTemporary(const Path& near, TempKind kind, Path& path, int& handle) override {
    return files_.CreateTemporary(near, kind, path, handle);
  }
  int Identify(const Path& path, FileIdentity& identity) override { return files_.Identify(path, identity); }
  int IdentifyOpen(int handle, FileIdentity& identity) override { return files_.IdentifyOpen(handle, identity); }
  int LockFolder(const Path& folder) override { return files_.LockFolder(folder); }
  int WatchWriters(int handle) override { return files_.WatchWriters(handle); }

  int OpenListing(const Path& path, int& listing) override { return listings_.Open(path, listing); }
  int NextEntry(int listing, std::string& name) override { return listings_.Next(listing, name); }
  int DescribeEntry(int listing, FolderEntry& entry, EntryDetail what) override {
    return listings_.Describe(listing, entry, what);
  }
  void CloseListing(int listing) override { listings_.Close(listing); }

  void ConsoleWrite(const std::string& bytes) override { console_.Write(bytes); }
  void ErrorWrite(const std::string& bytes) override { console_.ErrorWrite(bytes); }
  int ConsoleFlush() override { return console_.Flush(); }
  int OutputWrite(std::span<const std::string_view> pieces) override { return console_.OutputWrite(pieces); }
  Charset ReportCharset() override { return console_.ReportCharset(); }
  std::optional<std::string> GetEnv(const std::string& name) override { return HostEnv(name); }

  int DriveState(char letter) override { return names_.DriveState(letter); }
  std::string FullPath(const Path& path) override { return names_.FullPath(path); }

  void ArmStopKey() override { ArmStopSignals(); }
  void EndAsStopped() override { EndByStopSignal(); }

 private:
  HostNames names_;
  HostFiles files_{names_};
  HostListings listings_{names_};
  HostConsole console_;
};

}  // namespace

Platform* g_platformInUse = nullptr;

Platform& OwnHost() {
  // Made once and never destroyed: the process ends with it, and freeing
  // the cached listings of a whole drive at exit would only cost time (the
  // files it holds are the kernel's to close).
  static PosixPlatform& host = *new PosixPlatform;
  if (!g_platformInUse) g_platformInUse = &host;
  return host;
}

namespace {
std::uint64_t g_nextPlatformSerial = 1;
}  // namespace

Platform::Platform() : serial(g_nextPlatformSerial++) {}

void SetHost(Platform* platform) { g_platformInUse = platform ? platform : &OwnHost(); }

std::string CommandTail(int argc, char** argv) {
  bool utf8 = LocaleIsUtf8();
  std::string tail;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) tail += ' ';
    std::string arg = argv[i], sjis;
    bool nonAscii = false;
    for (unsigned char c : arg) nonAscii |= c >= 0x80;
    if (utf8 && nonAscii && Utf8ToCp932(arg, sjis)) arg = sjis;
    tail += arg;
  }
  return tail;
}

}  // namespace dos
