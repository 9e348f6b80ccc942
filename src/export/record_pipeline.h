// The rows of the JSON Lines and CSV exports put together on other threads
// while this one reads the catalogue, and written out on one more: the
// records go over as packed bytes in batches, and their output is written in
// the batches' order. The writing thread only calls the platform's output
// write; a failure or a reader gone away that it meets ends the run on the
// thread that calls this, as a write of its own would, and every read and
// message stays there.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "dif/dif_file.h"
#include "export/row_writer.h"
#include "export/text_put.h"
#include "runtime/runtime.h"

// A row written out in pieces as it is made, for a record whose texts come
// in pieces (row_writer.h): each piece of a text converted and escaped
// through a buffer of bounded size, a character split between two pieces
// put together first.
class RowPieces {
 public:
  RowPieces(RunContext& run, const TextPieces& pieces, std::string& room) : run_(run), pieces_(pieces), room_(room) {}
  void Bytes(std::string_view bytes);
  // The text converted and escaped; whether it converted exactly.
  bool Text(int text, TextEscape escape);
  // The text's bytes in hex.
  void Hex(int text);
  // Writes out what is gathered.
  void Flush();

 private:
  static constexpr std::size_t kPiece = 64 * 1024;
  char* Room(std::size_t n);
  // Converts `sjis`, which begins and ends at a character's edge.
  void Convert(TextEscape escape, std::string_view sjis, bool& exact);

  RunContext& run_;
  const TextPieces& pieces_;
  std::string& room_;
  std::size_t length_ = 0;
};

class RecordPipeline {
 public:
  // Puts one record's row, the row's first bytes `prefix` (its folder's
  // part), at `to`, which has RowRoom() bytes of room; returns the end.
  using PutRow = char* (*)(const DifRecord& record, std::string_view prefix, char* to);
  // The same row, of a record whose texts come in pieces.
  using PutRowPieces = void (*)(const DifRecord& record, std::string_view prefix, RowPieces& out);
  // The most bytes a row of this record takes.
  static std::size_t RowRoom(const DifRecord& record, std::size_t prefix);

  // The rows are written to standard output through `run`.
  RecordPipeline(RunContext& run, PutRow put, PutRowPieces putPieces);
  RecordPipeline(const RecordPipeline&) = delete;
  RecordPipeline& operator=(const RecordPipeline&) = delete;
  // Stops the other threads; rows not yet written are dropped (the run
  // ends by a failure or the STOP key).
  ~RecordPipeline();

  // Bytes written as they are, after the rows before them.
  void Raw(std::string_view bytes);
  // The first bytes of every row from here on.
  void Prefix(std::string_view bytes);
  void Record(const DifRecord& record);
  // The records that lie whole at the start of `ahead`, as read, until at
  // least `atLeast` bytes of them are taken; gives the bytes taken.
  std::size_t Records(std::string_view ahead, std::size_t atLeast);
  // A record whose texts come in pieces: its row is made and written in
  // pieces on this thread.
  void CutRecord(const DifRecord& record, const TextPieces& pieces);
  // Everything written out; nothing is written beside this thread until
  // more is handed over.
  void Finish();

  // A batch's packed records, and the largest packed item kept in one;
  // anything larger is put together on this thread.
  static constexpr std::size_t kBatchBytes = 64 * 1024;
  static constexpr std::size_t kLargest = kBatchBytes / 2;

 private:
  struct Batch {
    std::unique_ptr<char[]> in{new char[kBatchBytes]};
    std::size_t inLength = 0;
    std::string prefix;  // the prefix of the rows the batch begins with
    std::unique_ptr<char[]> out;  // grows to the largest output of a batch
    std::size_t outRoom = 0, outLength = 0;
    bool done = false;   // put together; guarded by `mutex_`
  };
  // Threads that put rows together (with this one and the writing one, five
  // threads in all: more are slower on a machine that others use too), and
  // batches: the one being filled, one for each thread, one being written,
  // and enough waiting to be written that the writing thread finds the next
  // one ready while the others wake.
  static constexpr std::size_t kThreads = 3, kBatches = 14;
  // The batches this thread waits to be free once every one is taken.
  static constexpr std::size_t kRefill = 4;
  // The writing thread writes the output of batches that follow each other
  // in one write, until all it has written is a multiple of kWriteBytes
  // (the rest of the last batch goes with the next write), the write comes
  // from kGroup batches, or this thread waits for all to be written: where
  // a write ends depends on the records alone, never on which thread was
  // quicker.
  static constexpr std::size_t kGroup = 6, kWriteBytes = 512 * 1024;

  // Room for an item of `size` bytes, its head put there (`count` in its
  // `name`): where the rest goes.
  char* Pack(char type, std::size_t size, std::uint32_t count = 0);
  Batch& Filling() { return batches_[submitted_ % kBatches]; }
  // Hands the batch being filled over to the threads; waits for one to come
  // free.
  void Submit();
  // When more than `inFlight` batches handed over are not yet written,
  // waits until at most `wakeAt` are, or the writing thread has stopped:
  // then a failure it met ends the run here, as does the STOP key.
  void AwaitWritten(std::size_t inFlight, std::size_t wakeAt);
  static void PutTogether(PutRow put, Batch& batch);
  // More room for the batch's output: at least `room` bytes after it.
  static void Grow(Batch& batch, std::size_t room);
  static void PutOne(PutRow put, Batch& batch, const DifRecord& record, std::string_view prefix);
  void Run();
  // The writing thread: the batches in their order, as they are put together.
  void Write();

  RunContext& run_;
  PutRow put_;
  PutRowPieces putPieces_;
  std::string prefix_;  // the prefix of rows from here on
  Batch batches_[kBatches];
  std::string spare_;   // the output of a record too large for a batch
  std::string heads_;   // room for the heads of records handed over together
  // Batches counted from the start: handed over, taken by a thread, written;
  // the writing thread's failure (0 when none) and whether it has stopped,
  // after a failure or with the STOP key pressed. Guarded by `mutex_`.
  std::size_t submitted_ = 0, taken_ = 0, written_ = 0;
  // The batches handed over when this thread last waited for all to be
  // written: a write of the batches before it ends there.
  std::size_t flushAt_ = 0;
  int failure_ = 0;
  bool halted_ = false;
  // Whether this thread waits for batches to be written, and for how few.
  bool awaiting_ = false;
  std::size_t wakeAt_ = 0;
  bool quit_ = false;
  std::mutex mutex_;
  // To the threads that put rows together; to the writing thread (a batch
  // put together, or go on); to this one (a batch written, or halted).
  std::condition_variable work_, ready_, written_cv_;
  std::thread threads_[kThreads];
  std::thread writer_;
};
