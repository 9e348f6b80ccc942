// The run's file table: files by number, their read-ahead and write
// buffers, and the file operations through the error trap.
#include <algorithm>
#include <cstring>
#include <memory>
#include <optional>
#include <vector>

#include "dos/cp932.h"
#include "runtime/run_file.h"
#include "runtime/runtime.h"

using run_buffers::kBufferSize;
using run_buffers::kLargeBuffer;

RunContext::RunContext() = default;

RunContext::~RunContext() {
  // Every end of a run closes its files first; a run given up without that
  // (a test) still leaves no host file open. What was not written out is
  // lost, as it would be at any other end.
  for (const std::unique_ptr<File>& f : files_) {
    if (f && f->handle != 0) dos::Host().Close(f->handle);
  }
}

RunContext::File* RunContext::Lookup(FileNumber number) {
  if (number < 1 || static_cast<std::size_t>(number) > files_.size()) return nullptr;
  return files_[number - 1].get();
}

// A file not open: failure 52, noted and skipped.
RunContext::File* RunContext::Usable(FileNumber number) {
  File* f = Lookup(number);
  if (!f) Trap(dos::kBadName);
  return f;
}

// A report's failure is kept with it; any other file's goes to the trap.
bool RunContext::Failed(File& f, int failure) {
  if (failure == dos::kOk) return false;
  if (!f.report) return !Trap(failure, f.path);
  if (f.failure == dos::kOk) f.failure = failure;
  return true;
}

bool RunContext::Flush(File& f) {
  if (!f.writing || f.len == 0) return true;
  std::size_t n = f.len;
  f.len = 0;
  if (f.failure != dos::kOk) return false;
  if (f.toOutput) {
    WriteOutput(f.Data(), n);  // fatal when it fails, as an export's output is
    return true;
  }
  return !Failed(f, dos::Host().Write(f.handle, f.Data(), n));
}

// Adds a file to the table; returns its number.
FileNumber RunContext::Enter(std::unique_ptr<File> f) {
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (!files_[i]) {
      files_[i] = std::move(f);
      return static_cast<FileNumber>(i + 1);
    }
  }
  files_.push_back(std::move(f));
  return static_cast<FileNumber>(files_.size());
}

// Refills the read-ahead; false when nothing is left.
bool RunContext::Fill(File& f) {
  if (f.pos < f.len) return true;
  if (f.ended) return false;
  std::size_t got = 0;
  f.pos = f.len = 0;
  // Not ended after a first read: the buffer was filled whole.
  if (f.filled > 0 && f.size < kLargeBuffer) f.Grow(0);
  if (!Trap(dos::Host().Read(f.handle, f.Data(), f.size, got), f.path)) {
    f.ended = true;
    return false;
  }
  f.len = got;
  f.filled += got;
  if (got < f.size) f.ended = true;
  return got > 0;
}

bool RunContext::TrapOnFile(FileNumber number, int failure) { return Trap(failure, PathOfFile(number)); }

dos::Path RunContext::PathOfFile(FileNumber number) {
  const File* f = Lookup(number);
  return f ? f->path : dos::Path();
}

Opened RunContext::OpenFile(const dos::Path& path, dos::OpenMode mode) {
  int handle = 0;
  const int failure = dos::Host().Open(path, mode, handle);
  const bool ok = Trap(failure, path);
  CheckStopKey();
  if (!ok) return Opened{0, failure};
  std::unique_ptr<File> f = NewFile();
  f->handle = handle;
  f->path = path;
  f->writing = mode == dos::OpenMode::kCreateNew;
  return Opened{Enter(std::move(f)), dos::kOk};
}

int RunContext::LocateFile(const dos::Path& path) {
  const int failure = dos::Host().Locate(path);
  Trap(failure, path);
  CheckStopKey();
  return failure;
}

void RunContext::CloseFile(FileNumber& number) {
  FileNumber n = number;
  number = 0;
  if (!Usable(n)) return;
  std::unique_ptr<File> f = std::move(files_[n - 1]);
  // The host handle is closed even when writing out the last bytes fails.
  int flushed = dos::kOk;
  if (f->writing && f->len > 0 && f->failure == dos::kOk) flushed = dos::Host().Write(f->handle, f->Data(), f->len);
  f->len = 0;
  const int closed = f->handle != 0 ? dos::Host().Close(f->handle) : dos::kOk;
  f->handle = 0;
  const int failure = flushed != dos::kOk ? flushed : closed;
  Failed(*f, failure);
  Recycle(std::move(f));
}

// A file record, with the room of the last one closed when there is one: a
// run that opens a file per folder allocates neither record nor buffer each
// time.
std::unique_ptr<RunContext::File> RunContext::NewFile() {
  if (!spare_) return std::make_unique<File>();
  std::unique_ptr<File> f = std::move(spare_);
  f->writing = false;
  f->pos = f->len = 0;
  f->ended = false;
  f->filled = 0;
  f->reportCharset.reset();
  f->failure = dos::kOk;
  return f;
}

// Keeps a closed file's record and small buffer for the next open; a report
// or a file whose buffer grew large is let go.
void RunContext::Recycle(std::unique_ptr<File> f) {
  if (f->report || f->size != kBufferSize) return;
  spare_ = std::move(f);
}

int RunContext::ProbeFile(const dos::Path& path) {
  LastError = 0;
  Opened probe = OpenFile(path, dos::OpenMode::kRead);
  CloseFile(probe.file);
  return probe.failure != 0 ? probe.failure : LastError;
}

void RunContext::CloseAllFiles() {
  // Every file is closed even when writing out one of them fails; the first
  // failure is raised afterwards.
  std::optional<FatalFailure> failed;
  for (std::size_t i = 0; i < files_.size(); ++i) {
    if (!files_[i]) continue;
    FileNumber n = static_cast<FileNumber>(i + 1);
    try {
      CloseFile(n);
    } catch (const FatalFailure& f) {
      if (!failed) failed = f;
      dos::Host().CloseAll();
    }
  }
  files_.clear();
  if (failed) throw *failed;
}

bool RunContext::ReadBytes(FileNumber number, std::size_t n, std::string& out) {
  out.clear();
  File* f = Usable(number);
  if (f) {
    while (out.size() < n && Fill(*f)) {
      std::size_t take = std::min(n - out.size(), f->len - f->pos);
      out.append(f->Data() + f->pos, take);
      f->pos += take;
    }
  }
  CheckStopKey();
  return !out.empty();
}

bool RunContext::ReadByte(FileNumber number, char& byte) {
  File* f = Usable(number);
  if (!f || !Fill(*f)) return false;
  byte = f->Data()[f->pos++];
  return true;
}

std::string_view RunContext::BufferedBytes(FileNumber number) {
  File* f = Usable(number);
  if (!f || !Fill(*f)) return {};
  return std::string_view(f->Data() + f->pos, f->len - f->pos);
}

void RunContext::SkipBytes(FileNumber number, std::size_t n) {
  if (File* f = Usable(number)) f->pos += std::min(n, f->len - f->pos);
  CheckStopKey();
}

std::uint64_t RunContext::FilePosition(FileNumber number) {
  const File* f = Lookup(number);
  return f ? f->filled - (f->len - f->pos) : 0;
}

void RunContext::SeekFile(FileNumber number, std::uint64_t offset) {
  File* f = Usable(number);
  if (!f) return;
  const std::uint64_t start = f->filled - f->len;
  if (offset >= start && offset <= f->filled) {
    f->pos = static_cast<std::size_t>(offset - start);  // still in the read-ahead
  } else if (Trap(dos::Host().Seek(f->handle, offset), f->path)) {
    f->pos = f->len = 0;
    f->filled = offset;
    f->ended = false;
  }
  CheckStopKey();
}

bool RunContext::PeekByte(FileNumber number, char& byte) {
  File* f = Usable(number);
  if (!f || !Fill(*f)) return false;
  byte = f->Data()[f->pos];
  return true;
}

bool RunContext::AtEnd(FileNumber number) {
  File* f = Usable(number);
  return !f || !Fill(*f);
}

bool RunContext::ReadUntil(FileNumber number, char delimiter, std::string& out, bool* sawAny) {
  out.clear();
  if (sawAny) *sawAny = false;
  File* f = Usable(number);
  bool found = false;
  while (f && Fill(*f)) {
    if (sawAny) *sawAny = true;
    const char* start = f->Data() + f->pos;
    std::size_t avail = f->len - f->pos;
    const void* hit = std::memchr(start, delimiter, avail);
    if (hit) {
      std::size_t take = static_cast<const char*>(hit) - start;
      out.append(start, take);
      f->pos += take + 1;
      found = true;
      break;
    }
    out.append(start, avail);
    f->pos = f->len;
  }
  CheckStopKey();
  return found;
}

// Adds bytes to a file's write buffer, writing it out when full; a text
// longer than the buffer goes straight to the platform.
void RunContext::Put(File& f, const char* data, std::size_t n) {
  if (!f.writing) {
    Trap(dos::kBadName);  // not open for writing: noted and skipped
    return;
  }
  if (f.failure != dos::kOk) return;
  if (f.report && f.len + n > f.size && f.size < kLargeBuffer) f.Grow(f.len);
  if (f.len + n > f.size) Flush(f);  // empties the buffer
  if (n > f.size) {
    if (f.failure == dos::kOk) Failed(f, dos::Host().Write(f.handle, data, n));
  } else {
    std::memcpy(f.Data() + f.len, data, n);
    f.len += n;
  }
}

// A line and its CR LF into the write buffer.
void RunContext::PutLine(File& f, std::string_view text) {
  if (f.failure != dos::kOk) return;
  if (f.writing && f.len + text.size() + 2 <= f.size) {
    // The usual case: text and line end go into the buffer at once.
    char* at = f.Data() + f.len;
    std::memcpy(at, text.data(), text.size());
    at[text.size()] = '\r';
    at[text.size() + 1] = '\n';
    f.len += text.size() + 2;
  } else {
    Put(f, text.data(), text.size());
    Put(f, "\r\n", 2);
  }
}

void RunContext::WriteText(FileNumber number, std::string_view bytes) {
  if (File* f = Usable(number)) Put(*f, bytes.data(), bytes.size());
  CheckStopKey();
}

void RunContext::WriteLine(FileNumber number, std::string_view text) {
  if (File* f = Usable(number)) PutLine(*f, text);
  CheckStopKey();
}

void RunContext::WriteReportLine(FileNumber number, std::string_view text) {
  if (File* f = Usable(number)) {
    // The charset is asked of the platform at a report's first line.
    if (!f->reportCharset) f->reportCharset = dos::Host().ReportCharset();
    if (*f->reportCharset == dos::Charset::kUtf8) {
      PutLine(*f, dos::Cp932ToUtf8Lossy(std::string(text)));
    } else {
      PutLine(*f, text);
    }
  }
  CheckStopKey();
}

void RunContext::WriteReportText(FileNumber number, std::string_view bytes) {
  if (File* f = Usable(number)) {
    if (!f->reportCharset) f->reportCharset = dos::Host().ReportCharset();
    if (*f->reportCharset == dos::Charset::kUtf8) {
      const std::string converted = dos::Cp932ToUtf8Lossy(std::string(bytes));
      Put(*f, converted.data(), converted.size());
    } else {
      Put(*f, bytes.data(), bytes.size());
    }
  }
  CheckStopKey();
}

char* RunContext::ReportLineRoom(FileNumber number, std::size_t n) {
  File* f = Lookup(number);
  if (!f || !f->writing || f->failure != dos::kOk || n > kBufferSize) return nullptr;
  if (!f->reportCharset) f->reportCharset = dos::Host().ReportCharset();
  if (*f->reportCharset != dos::Charset::kCp932) return nullptr;
  if (f->report && f->len + n > f->size && f->size < kLargeBuffer) f->Grow(f->len);
  if (f->len + n > f->size && (!Flush(*f) || f->failure != dos::kOk)) return nullptr;
  return f->Data() + f->len;
}

void RunContext::ReportLinePut(FileNumber number, std::size_t n) {
  if (File* f = Lookup(number)) f->len += n;
}

void RunContext::SyncFile(FileNumber number) {
  File* f = Usable(number);
  if (f && Flush(*f)) Trap(dos::Host().Sync(f->handle), f->path);
  CheckStopKey();
}

int RunContext::DeleteFile(const dos::Path& path) {
  const int failure = dos::Host().Delete(path);
  Trap(failure, path);
  CheckStopKey();
  return failure;
}

int RunContext::RemoveTemporary(const dos::Path& path) {
  const int failure = dos::Host().RemoveEntry(path);
  Trap(failure, path);
  CheckStopKey();
  return failure;
}

int RunContext::ReplaceFile(const dos::Path& from, const dos::Path& to, dos::ReplaceOptions options,
                            FileNumber watched) {
  if (const File* f = watched != 0 ? Lookup(watched) : nullptr) options.watched = f->handle;
  return dos::Host().Replace(from, to, options);
}

bool RunContext::WatchWriters(FileNumber number) {
  const File* f = Lookup(number);
  return f && f->handle != 0 && dos::Host().WatchWriters(f->handle) == dos::kOk;
}

bool RunContext::IdentifyFile(const dos::Path& path, dos::FileIdentity& identity) {
  return Trap(dos::Host().Identify(path, identity));
}

bool RunContext::IdentifyOpenFile(FileNumber number, dos::FileIdentity& identity) {
  File* f = Usable(number);
  return f && Trap(dos::Host().IdentifyOpen(f->handle, identity));
}

int RunContext::LockFolder(const dos::Path& folder) {
  const int failure = dos::Host().LockFolder(folder);
  CheckStopKey();
  return failure;
}

void RunContext::WriteOutput(const char* data, std::size_t n) {
  const std::string_view piece(data, n);
  Trap(dos::Host().OutputWrite({&piece, 1}));
  CheckStopKey();
}
