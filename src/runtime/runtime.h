// The program's run-time: the run with its shared variables, the error trap,
// and the file and console operations every mode uses. Each operation runs
// through the trap: failures 52, 53, 71, 75 and 76 are noted in LastError and
// the step is skipped; any other failure ends the program with its
// diagnostic. A STOP key press is acted on between whole operations.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "dos/platform.h"
#include "runtime/name_table.h"

// Thrown to end the program with a fatal failure: its diagnostic, status 1.
// `path` is the file it concerns as the program named it, empty when none.
// The same type as a failure the platform throws (dos::HostFailure).
using FatalFailure = dos::HostFailure;
// Thrown to end the program on a failure of its own, told in one line on
// standard error (Shift-JIS), status 1.
struct ProgramFailure {
  std::string message;
};
// Thrown when the STOP key has been pressed.
struct StopKeyPressed {};

// Whether the trap notes `failure` and skips the step (52, 53, 71, 75, 76).
bool IsAbsorbed(int failure);

// Raises StopKeyPressed when the STOP key has been pressed.
void CheckStopKey();

// Files are numbered from 1; 0 is a file that is not open. Operations on it
// are failure 52, noted and skipped like every absorbed failure.
using FileNumber = int;

// What an open gives: the file's number (0 when it did not open) and the
// failure it met (0 when none). An absorbed failure is noted in LastError
// too, as every step's is.
struct Opened {
  FileNumber file = 0;
  int failure = 0;
  explicit operator bool() const { return file != 0; }
};

// One run of the program: its shared variables, the files it has open by
// number, the temporary files not yet complete and whether it has failed.
// The frame makes one and hands it to the mode it runs; two runs share
// nothing. Every file operation goes through the run's error trap.
class RunContext {
 public:
  RunContext();
  // Closes the host files of any file still open, writing nothing out.
  ~RunContext();
  RunContext(const RunContext&) = delete;
  RunContext& operator=(const RunContext&) = delete;

  // Shared variables of the run. The number of the last failure the trap
  // noted (0 = none); the folder for temporary files; the drive letter the
  // command line named (one byte, or empty) and the catalogue list it named,
  // as the dispatch read them; the folder title last read from a KORU.DIF
  // header; the name the tree list was made under.
  int LastError = 0;
  dos::Path TempFolder;
  std::string TargetDrive;
  std::string CheckFileName;
  std::string WorkTitle;
  dos::Path TreeListPath;
  // The merge's candidate table (NameList(1) to NameList(count); index 0 is
  // never used) and the reference time stamp of /IFF2: the catalogue's own,
  // a DateToDayNumber day and a TimeToSeconds value.
  NameTable NameList = NameTable(1);
  // Where the command line sent the report instead of the mode's own place
  // (--report=FILE): a file, or standard output; neither set: the mode's.
  dos::Path ReportTo;
  bool ReportToOutput = false;
  std::int32_t ReferenceDay = 0;
  double ReferenceSeconds = 0;

  // Notes an absorbed failure, or throws FatalFailure for any other.
  // Returns true when the step succeeded.
  bool Trap(int failure);
  // The same for a failure on the file at `path`, which the diagnostic names.
  bool Trap(int failure, const dos::Path& path);
  // A failure met on an open file: noted, or the end of the run with a
  // diagnostic naming the file.
  bool TrapOnFile(FileNumber file, int failure);

  Opened OpenFile(const dos::Path& path, dos::OpenMode mode);
  // What opening `path` to read would fail with when the file is missing or
  // its drive not ready, without opening it (0 when it is there); noted in
  // LastError as well.
  int LocateFile(const dos::Path& path);
  void CloseFile(FileNumber& file);
  // Whether the file at `path` is there to be read: opened to read and
  // closed again, LastError cleared first. Gives the failure of the open (or
  // else of the close), 0 when the file opened.
  int ProbeFile(const dos::Path& path);
  void CloseAllFiles();

  // Reads up to n bytes into `out` (fewer at the end); false when none came.
  bool ReadBytes(FileNumber file, std::size_t n, std::string& out);
  // One byte; false at the end of the file.
  bool ReadByte(FileNumber file, char& byte);
  // The bytes up to the next `delimiter` into `out`, which is consumed and
  // not kept. False when the end of the file came first (`out` then holds
  // the bytes gathered, and `sawAny` whether there were any bytes at all).
  bool ReadUntil(FileNumber file, char delimiter, std::string& out, bool* sawAny = nullptr);
  // The bytes read ahead and not yet consumed (reading more when there are
  // none); empty at the end. For readers that take a whole record at once
  // and fall back on the operations above when it runs past these bytes.
  std::string_view BufferedBytes(FileNumber file);
  // Consumes the first n of the bytes BufferedBytes gave.
  void SkipBytes(FileNumber file, std::size_t n);
  // Where the next byte read from a file lies in it, and a move there:
  // reading goes on from byte `offset`.
  std::uint64_t FilePosition(FileNumber file);
  void SeekFile(FileNumber file, std::uint64_t offset);
  // The next byte without consuming it; false at the end.
  bool PeekByte(FileNumber file, char& byte);
  // True when no byte is left to read.
  bool AtEnd(FileNumber file);
  // The path a file was opened by, empty for a file that is not open.
  dos::Path PathOfFile(FileNumber file);

  void WriteText(FileNumber file, std::string_view bytes);
  // The text and CR LF.
  void WriteLine(FileNumber file, std::string_view text);
  // A report line: the text in the report charset, then CR LF.
  void WriteReportLine(FileNumber file, std::string_view text);
  // A piece of a report line too long to hold whole, in the report charset
  // (it must end on a whole character); WriteReportLine ends the line.
  void WriteReportText(FileNumber file, std::string_view bytes);
  // Room for a report line of up to n bytes, CR LF included, straight in the
  // report's write buffer when its lines go out as given (Shift-JIS) and
  // nothing has failed; else null, and the line goes by WriteReportLine.
  // ReportLinePut then takes the n bytes put there. The STOP key is not
  // looked at: the caller does so between blocks of lines.
  char* ReportLineRoom(FileNumber file, std::size_t n);
  void ReportLinePut(FileNumber file, std::size_t n);
  // Writes out what is buffered and makes it durable.
  void SyncFile(FileNumber file);

  // Deletes a file (one without write permission bits is read-only: 75);
  // returns the failure, absorbed ones noted.
  int DeleteFile(const dos::Path& path);
  // Removes a temporary file's entry whatever its permission bits (a link
  // there is removed, not followed); returns the failure, absorbed ones noted.
  int RemoveTemporary(const dos::Path& path);
  // Puts the file `from` in the place of `to` (see dos::Platform::Replace)
  // and returns the failure, which is not trapped: the caller tells it.
  // `watched`, when given, is the open file at `to` that WatchWriters watches.
  int ReplaceFile(const dos::Path& from, const dos::Path& to, dos::ReplaceOptions options,
                  FileNumber watched = 0);
  // Asks the host to tell of another program opening the file for writing
  // (see dos::Platform::WatchWriters); false when it cannot.
  bool WatchWriters(FileNumber file);
  // What the host can tell of a file; false (a noted failure) when it cannot.
  bool IdentifyFile(const dos::Path& path, dos::FileIdentity& identity);
  bool IdentifyOpenFile(FileNumber file, dos::FileIdentity& identity);
  // Takes the folder's lock for the rest of the run, waiting for a run that
  // holds it. Returns the failure, not trapped: a lock not taken is never
  // held, and the caller tells it.
  int LockFolder(const dos::Path& folder);

  // A temporary file: made under a name of its own next to `near`, open for
  // writing, and pending (removed at whatever end of the run unless
  // forgotten first). `path` gets its name; the file is 0 when it could not
  // be made.
  Opened OpenTemporary(const dos::Path& near, dos::TempKind kind, dos::Path& path);

  // A report: written to a temporary file in the report's own folder, which
  // CommitReport puts in the report's place. Until then the previous report
  // stays as it was, whatever ends the run. A report that cannot be written
  // (not created, a write failing, not put in place) fails no other step:
  // it always gets a number, and the failure it met being made is kept with
  // it (and given in the result).
  Opened OpenReport(const dos::Path& path);
  // Puts the report in place. When it could not be written, one line on
  // standard error names it and why (TellFailure: the run ends with status 1).
  void CommitReport(FileNumber& report);
  // Closes the report and throws away what was written.
  void DiscardReport(FileNumber& report);
  // Removes the report an earlier run left at `path`, if there is one. One
  // that stays (read-only, a folder of that name, a folder that may not be
  // written) is told as CommitReport tells a report not written.
  void RemoveOldReport(const dos::Path& path);

  // A line on standard error telling what went wrong while the run goes on
  // to its end; the run then ends with status 1.
  void TellFailure(const std::string& text);
  bool HasFailed() const { return failed_; }

  // Temporary files not yet complete: removed at every end of the run but a
  // normal one. A temporary file kept on purpose is forgotten first.
  void NotePendingTemporary(const dos::Path& path);
  void ForgetPendingTemporary(const dos::Path& path);
  void RemovePendingTemporaries();

  // Data bytes to standard output exactly as given (the exports; the caller
  // buffers them into large writes). A failure to write is fatal; a reader
  // gone away stops the run as the STOP key does.
  void WriteOutput(const char* data, std::size_t n);

 private:
  struct File;
  File* Lookup(FileNumber number);
  File* Usable(FileNumber number);
  bool Failed(File& f, int failure);
  bool Flush(File& f);
  FileNumber Enter(std::unique_ptr<File> f);
  bool Fill(File& f);
  void Put(File& f, const char* data, std::size_t n);
  void PutLine(File& f, std::string_view text);
  std::unique_ptr<File> TakeReport(FileNumber& number);
  std::unique_ptr<File> NewFile();
  void Recycle(std::unique_ptr<File> f);
  void Throwaway(const File& f);

  std::vector<std::unique_ptr<File>> files_;  // index = file number - 1
  std::unique_ptr<File> spare_;               // a closed file's record, kept for its room
  std::vector<dos::Path> pendingTemporaries_;
  bool failed_ = false;
};

// A DOS path as the user is shown it: whole, from its drive's root.
std::string ShownPath(const dos::Path& path);

// The text of a failure number (Shift-JIS), as the diagnostics say it.
std::string FailureText(int number);

// A console message line (Shift-JIS), and console bytes without a line end.
// They go to standard error instead while standard output carries a report
// (--report=-); the frame says so at the start of the run.
void SendConsoleToStandardError(bool toError);
void ConsoleLine(const std::string& text);
void ConsoleText(const std::string& bytes);
void ErrorLine(const std::string& text);
// The line telling why drive `letter` cannot be used (not mapped, or mapped
// to no folder), naming its variable; empty when it can be used.
std::string DriveProblemLine(char letter);
// The line telling that the file at `path` is there but may not be read.
std::string UnreadableLine(const dos::Path& path);
