#include "testkit/fault_platform.h"

FaultPlatform::FaultPlatform() : FaultPlatform(dos::Host()) {}

FaultPlatform::FaultPlatform(dos::Platform& wrapped) : real_(wrapped) { dos::SetHost(this); }

FaultPlatform::~FaultPlatform() {
  // Closed before the hand-over, so files a test left open do not stay open in the platform that
  // takes over again.
  real_.CloseAll();
  dos::SetHost(&real_);  // the platform this one wrapped
}

void FaultPlatform::FailAt(Op op, int n, int failure) {
  failures_[op] = {n, failure};
}
void FaultPlatform::StopAt(Op op, int n) {
  stops_[op] = n;
}

int FaultPlatform::Count(Op op) const {
  auto it = counts_.find(op);
  return it == counts_.end() ? 0 : it->second;
}

int FaultPlatform::Step(Op op) {
  int failure = 0;
  const bool counted = op <= Op::kOutput;
  for (Op kind : {op, Op::kAny}) {
    if (kind == Op::kAny && !counted) break;
    int n = ++counts_[kind];
    auto f = failures_.find(kind);
    if (f != failures_.end() && f->second.first == n) failure = f->second.second;
    auto s = stops_.find(kind);
    if (s != stops_.end() && s->second == n) stopped_ = true;
  }
  return failure;
}

int FaultPlatform::Open(const dos::Path& path, dos::OpenMode mode, int& handle) {
  if (int f = Step(Op::kOpen)) return f;
  return real_.Open(path, mode, handle);
}
int FaultPlatform::Read(int handle, char* buffer, std::size_t n, std::size_t& got) {
  got = 0;
  if (int f = Step(Op::kRead)) return f;
  return real_.Read(handle, buffer, n, got);
}
int FaultPlatform::Write(int handle, const char* data, std::size_t n) {
  if (int f = Step(Op::kWrite)) return f;
  return real_.Write(handle, data, n);
}
int FaultPlatform::Sync(int handle) {
  if (int f = Step(Op::kSync)) return f;
  return real_.Sync(handle);
}
int FaultPlatform::Close(int handle) {
  int f = Step(Op::kClose);
  int rc = real_.Close(handle);
  return f ? f : rc;
}
void FaultPlatform::CloseAll() { real_.CloseAll(); }
int FaultPlatform::Delete(const dos::Path& path) {
  if (int f = Step(Op::kDelete)) return f;
  return real_.Delete(path);
}
int FaultPlatform::RemoveEntry(const dos::Path& path) {
  if (int f = Step(Op::kDelete)) return f;
  return real_.RemoveEntry(path);
}
int FaultPlatform::Replace(const dos::Path& from, const dos::Path& to, const dos::ReplaceOptions& options) {
  if (int f = Step(Op::kReplace)) return f;
  return real_.Replace(from, to, options);
}
int FaultPlatform::CreateTemporary(const dos::Path& near, dos::TempKind kind, dos::Path& path, int& handle) {
  if (int f = Step(Op::kCreateTemporary)) return f;
  return real_.CreateTemporary(near, kind, path, handle);
}
int FaultPlatform::Identify(const dos::Path& path, dos::FileIdentity& identity) {
  if (int f = Step(Op::kIdentify)) return f;
  return real_.Identify(path, identity);
}
int FaultPlatform::IdentifyOpen(int handle, dos::FileIdentity& identity) {
  if (int f = Step(Op::kIdentify)) return f;
  return real_.IdentifyOpen(handle, identity);
}
int FaultPlatform::LockFolder(const dos::Path& folder) {
  if (int f = Step(Op::kLock)) return f;
  return real_.LockFolder(folder);
}
int FaultPlatform::OutputWrite(std::span<const std::string_view> pieces) {
  if (int f = Step(Op::kOutput)) return f;
  for (std::string_view piece : pieces) output += piece;
  return dos::kOk;
}
int FaultPlatform::Seek(int handle, std::uint64_t offset) {
  if (int f = Step(Op::kSeek)) return f;
  return real_.Seek(handle, offset);
}
int FaultPlatform::DriveState(char letter) {
  if (int f = Step(Op::kDriveState)) return f;
  return real_.DriveState(letter);
}
int FaultPlatform::OpenListing(const dos::Path& path, int& listing) {
  if (int f = Step(Op::kListFolder)) return f;
  return real_.OpenListing(path, listing);
}
int FaultPlatform::NextEntry(int listing, std::string& name) {
  if (int f = Step(Op::kNextEntry)) return f;
  return real_.NextEntry(listing, name);
}
int FaultPlatform::DescribeEntry(int listing, dos::FolderEntry& entry, dos::EntryDetail what) {
  if (int f = Step(Op::kDescribeEntry)) return f;
  return real_.DescribeEntry(listing, entry, what);
}

std::optional<std::string> FaultPlatform::GetEnv(const std::string& name) {
  auto it = env.find(name);
  // An entry holding nullopt hides the wrapped platform's variable, which then looks unset.
  if (it != env.end()) return it->second;
  return real_.GetEnv(name);
}

void FaultPlatform::Reset() {
  real_.Reset();
  // Counts and planned failures are kept, so the numbering goes on across runs.
  stopped_ = false;
}
