// Reports and temporary files: a report is written to a temporary file in
// its own folder and put in place whole; temporaries not yet complete are
// removed at every end of the run but a normal one.
#include <algorithm>
#include <memory>
#include <vector>

#include "dos/cp932.h"
#include "runtime/run_file.h"
#include "runtime/runtime.h"

Opened RunContext::OpenTemporary(const dos::Path& near, dos::TempKind kind, dos::Path& path) {
  int handle = 0;
  dos::Path made;
  const int failure = dos::Host().CreateTemporary(near, kind, made, handle);
  const bool ok = Trap(failure);
  FileNumber number = 0;
  if (ok) {
    path = made;
    NotePendingTemporary(made);
    auto f = std::make_unique<File>();
    f->handle = handle;
    f->path = made;
    f->writing = true;
    number = Enter(std::move(f));
  }
  CheckStopKey();
  return Opened{number, failure};
}

Opened RunContext::OpenReport(const dos::Path& modePath) {
  const dos::Path& path = ReportTo.empty() ? modePath : ReportTo;
  auto f = std::make_unique<File>();
  f->writing = true;
  f->report = true;
  f->target = path;
  f->path = path;
  f->toOutput = ReportToOutput;
  int handle = 0;
  if (!f->toOutput) f->failure = dos::Host().CreateTemporary(path, dos::TempKind::kReport, f->temporary, handle);
  if (f->failure == dos::kOk && !f->toOutput) {
    f->handle = handle;
    NotePendingTemporary(f->temporary);
  }
  const int failure = f->failure;
  const FileNumber number = Enter(std::move(f));
  CheckStopKey();
  return Opened{number, failure};
}

// Closes a report; returns it with its first failure noted.
std::unique_ptr<RunContext::File> RunContext::TakeReport(FileNumber& number) {
  File* f = Lookup(number);
  if (!f || !f->report) {
    CloseFile(number);
    return nullptr;
  }
  std::unique_ptr<File> file = std::move(files_[number - 1]);
  number = 0;
  Flush(*file);
  if (file->handle != 0) Failed(*file, dos::Host().Close(file->handle));
  return file;
}

void RunContext::Throwaway(const File& f) {
  if (f.temporary.empty()) return;
  dos::Host().RemoveEntry(f.temporary);
  ForgetPendingTemporary(f.temporary);
}

void RunContext::CommitReport(FileNumber& number) {
  std::unique_ptr<File> f = TakeReport(number);
  if (!f || f->toOutput) return;
  if (f->failure == dos::kOk) {
    f->failure = dos::Host().Replace(f->temporary, f->target, {});
    if (f->failure == dos::kFileExists) f->failure = dos::kWriteProtected;  // a read-only report
  }
  if (f->failure == dos::kOk) {
    ForgetPendingTemporary(f->temporary);
  } else {
    Throwaway(*f);
    TellFailure("DEVAZU: " + ShownPath(f->target) + dos::Sjis(" を書き込めません: ") + FailureText(f->failure) +
                dos::Sjis("（エラー ") + std::to_string(f->failure) + dos::Sjis("）。"));
  }
  CheckStopKey();
}

void RunContext::DiscardReport(FileNumber& number) {
  // What a report on standard output holds is not written: its lines never
  // reach the buffer's end before the report is known to be wanted.
  if (File* out = Lookup(number); out && out->toOutput) out->len = 0;
  std::unique_ptr<File> f = TakeReport(number);
  if (f) Throwaway(*f);
}

void RunContext::RemoveOldReport(const dos::Path& modePath) {
  if (ReportToOutput) return;
  const dos::Path& path = ReportTo.empty() ? modePath : ReportTo;
  const int failure = dos::Host().Delete(path);
  if (failure == dos::kOk || failure == dos::kFileNotFound) return;
  TellFailure("DEVAZU: " + ShownPath(path) + dos::Sjis(" を削除できません: ") + FailureText(failure) +
              dos::Sjis("（エラー ") + std::to_string(failure) + dos::Sjis("）。"));
  CheckStopKey();
}

void RunContext::NotePendingTemporary(const dos::Path& path) { pendingTemporaries_.push_back(path); }

void RunContext::ForgetPendingTemporary(const dos::Path& path) { std::erase(pendingTemporaries_, path); }

void RunContext::RemovePendingTemporaries() {
  // Files are closed first; a temporary file already gone is no failure.
  // A file made under a umask without write bits is still removed.
  for (const dos::Path& path : pendingTemporaries_) dos::Host().RemoveEntry(path);
  pendingTemporaries_.clear();
}
