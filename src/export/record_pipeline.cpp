#include "export/record_pipeline.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "dos/cp932.h"
#include "dos/quiet_threads.h"
#include "export/text_put.h"
#include "runtime/runtime.h"

namespace {

// A packed item: this head, then `size` bytes: a record's as in the file
// (name, LF, extension, LF, title, LF, info bytes, then what is left of its
// fixed bytes), else the bytes of a prefix or of raw output. Records read
// whole go over together: a head whose `name` is their number, then a short
// head for each, then their bytes.
struct Head {
  std::uint32_t size, name, extension, title;
  char type;
  std::uint8_t flag, kind, tail, mark, has;  // has: bit 0 tail, bit 1 mark
};
// The same for a record of an item, which is shorter than kLargest.
struct ShortHead {
  std::uint16_t size, name, extension, title;
  std::uint8_t flag, kind, tail, mark, has;
};
static_assert(RecordPipeline::kLargest <= 0xFFFF);
constexpr char kRecord = 0, kPrefix = 1, kRaw = 2, kRecords = 3;

// A record read whole is packed as the bytes it was read from.
std::size_t RecordBytes(const DifRecord& r) {
  return !r.Bytes.empty() ? r.Bytes.size()
                          : r.EntryName.size() + r.EntryExtension.size() + r.EntryTitle.size() + 3 + r.InfoBytes.size();
}

std::size_t PackedSize(const DifRecord& r) { return sizeof(Head) + RecordBytes(r); }

template <class H>
H RecordHead(const DifRecord& r) {
  using Size = decltype(H::size);
  H head{};
  head.size = static_cast<Size>(RecordBytes(r));
  head.name = static_cast<Size>(r.EntryName.size());
  head.extension = static_cast<Size>(r.EntryExtension.size());
  head.title = static_cast<Size>(r.EntryTitle.size());
  head.flag = r.FlagByte;
  head.kind = r.KindByte;
  head.tail = r.TailByte;
  head.mark = r.MarkByte;
  head.has = static_cast<std::uint8_t>((r.HasTailByte ? 1 : 0) | (r.HasMarkByte ? 2 : 0));
  return head;
}

// The record a head tells of, its bytes at `p`.
template <class H>
DifRecord PackedRecord(const H& head, const char* p) {
  const char* const next = p + head.size;
  DifRecord r;
  r.EntryName = std::string_view(p, head.name);
  p += head.name + 1;
  r.EntryExtension = std::string_view(p, head.extension);
  p += head.extension + 1;
  r.EntryTitle = std::string_view(p, head.title);
  p += head.title + 1;
  r.InfoBytes = std::string_view(p, std::min<std::size_t>(8, static_cast<std::size_t>(next - p)));
  r.FlagByte = head.flag;
  r.KindByte = head.kind;
  r.TailByte = head.tail;
  r.MarkByte = head.mark;
  r.HasTailByte = (head.has & 1) != 0;
  r.HasMarkByte = (head.has & 2) != 0;
  return r;
}

}  // namespace

std::size_t RecordPipeline::RowRoom(const DifRecord& r, std::size_t prefix) {
  // The keys, the separators, the numbers and the attribute column take
  // less than 256 bytes.
  return prefix + 256 + TextRoom(r.EntryName.size()) + TextRoom(r.EntryExtension.size()) +
         TextRoom(r.EntryTitle.size()) +
         2 * (r.EntryName.size() + r.EntryExtension.size() + r.EntryTitle.size() + r.InfoBytes.size());
}

RecordPipeline::RecordPipeline(RunContext& run, PutRow put, PutRowPieces putPieces)
    : run_(run), put_(put), putPieces_(putPieces) {}

RecordPipeline::~RecordPipeline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    quit_ = true;
  }
  work_.notify_all();
  ready_.notify_all();
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  if (writer_.joinable()) writer_.join();
}

void RecordPipeline::Raw(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); at += kLargest) {
    const std::string_view piece = bytes.substr(at, kLargest);
    std::memcpy(Pack(kRaw, sizeof(Head) + piece.size()), piece.data(), piece.size());
  }
}

void RecordPipeline::Prefix(std::string_view bytes) {
  prefix_.assign(bytes);
  // A prefix too long for a batch goes with each row on this thread.
  if (bytes.size() + sizeof(Head) <= kLargest) {
    std::memcpy(Pack(kPrefix, sizeof(Head) + bytes.size()), bytes.data(), bytes.size());
  }
}

void RecordPipeline::Record(const DifRecord& r) {
  if (PackedSize(r) <= kLargest && prefix_.size() + sizeof(Head) <= kLargest) {
    Head head = RecordHead<Head>(r);
    head.type = kRecord;
    char* to = Pack(kRecord, sizeof head + head.size);
    std::memcpy(to - sizeof head, &head, sizeof head);
    if (!r.Bytes.empty()) {
      std::memcpy(to, r.Bytes.data(), r.Bytes.size());
      return;
    }
    for (std::string_view part : {r.EntryName, r.EntryExtension, r.EntryTitle}) {
      if (!part.empty()) std::memcpy(to, part.data(), part.size());
      to += part.size();
      *to++ = '\n';
    }
    if (!r.InfoBytes.empty()) std::memcpy(to, r.InfoBytes.data(), r.InfoBytes.size());
    return;
  }
  // Put together here, after everything before it is written.
  Finish();
  const std::size_t room = RowRoom(r, prefix_.size());
  if (spare_.size() < room) spare_.resize(room);
  const char* end = put_(r, prefix_, spare_.data());
  run_.WriteOutput(spare_.data(), static_cast<std::size_t>(end - spare_.data()));
}

std::size_t RecordPipeline::Records(std::string_view ahead, std::size_t atLeast) {
  // Parsed here, once: the threads that put their rows together take each
  // record from its head.
  std::size_t used = 0, heads = 0;
  DifRecord record;
  while (used < atLeast) {
    const std::size_t n = TakeDifRecord(ahead.substr(used), record);
    if (n == 0) break;
    if (heads_.size() - heads < sizeof(ShortHead)) heads_.resize(heads_.size() * 2 + 64 * sizeof(ShortHead));
    const ShortHead head = RecordHead<ShortHead>(record);
    std::memcpy(heads_.data() + heads, &head, sizeof head);
    heads += sizeof head;
    used += n;
  }
  if (used == 0) return 0;
  if (sizeof(Head) + heads + used <= kLargest && prefix_.size() + sizeof(Head) <= kLargest) {
    char* to = Pack(kRecords, sizeof(Head) + heads + used, static_cast<std::uint32_t>(heads / sizeof(ShortHead)));
    std::memcpy(to, heads_.data(), heads);
    std::memcpy(to + heads, ahead.data(), used);
    return used;
  }
  // Too many bytes for one item: each record on its own.
  for (std::size_t at = 0, n; at < used; at += n) {
    n = TakeDifRecord(ahead.substr(at), record);
    Record(record);
  }
  return used;
}

void RecordPipeline::CutRecord(const DifRecord& r, const TextPieces& pieces) {
  Finish();
  RowPieces out(run_, pieces, spare_);
  putPieces_(r, prefix_, out);
  out.Flush();
}

void RecordPipeline::Finish() {
  Submit();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    flushAt_ = submitted_;
  }
  ready_.notify_one();
  AwaitWritten(0, 0);
}

char* RecordPipeline::Pack(char type, std::size_t size, std::uint32_t count) {
  if (kBatchBytes - Filling().inLength < size) Submit();
  Batch& batch = Filling();
  if (batch.inLength == 0) batch.prefix = prefix_;
  char* const to = batch.in.get() + batch.inLength;
  Head head{};
  head.type = type;
  head.size = static_cast<std::uint32_t>(size - sizeof head);
  head.name = count;
  std::memcpy(to, &head, sizeof head);
  batch.inLength += size;
  return to + sizeof head;
}

void RecordPipeline::Submit() {
  if (Filling().inLength == 0) return;
  if (!writer_.joinable()) {
    // The other threads take no signal: the STOP key is noted on this one.
    const dos::QuietThreadStart quiet;
    for (std::thread& thread : threads_) thread = std::thread(&RecordPipeline::Run, this);
    writer_ = std::thread(&RecordPipeline::Write, this);
  }
  {
    std::lock_guard<std::mutex> lock(mutex_);
    Filling().done = false;
    ++submitted_;
  }
  work_.notify_one();
  // The writing thread may wait for this batch (a notice nobody waits for
  // costs no system call).
  ready_.notify_one();
  // With every batch taken, this thread waits until a few are free again:
  // it is woken once for them, not for each.
  AwaitWritten(kBatches - 1, kBatches - kRefill);
}

void RecordPipeline::AwaitWritten(std::size_t inFlight, std::size_t wakeAt) {
  for (;;) {
    int failure;
    bool halted, helped = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      if (submitted_ - written_ > inFlight && !halted_) {
        if (taken_ < submitted_) {
          // A batch no thread has taken yet is put together here rather
          // than waited for: on a busy machine the threads may not run.
          Batch& batch = batches_[taken_++ % kBatches];
          lock.unlock();
          PutTogether(put_, batch);
          lock.lock();
          batch.done = true;
          helped = true;
        } else {
          awaiting_ = true;
          wakeAt_ = wakeAt;
          written_cv_.wait(lock, [this, wakeAt] { return submitted_ - written_ <= wakeAt || halted_; });
          awaiting_ = false;
        }
      }
      failure = failure_;
      halted = halted_;
      failure_ = 0;
    }
    if (helped) ready_.notify_one();
    // As after a write of this thread's own: a failure ends the run unless
    // it is one that is only noted, and so does the STOP key (a reader gone
    // away among them).
    if (failure != 0) run_.Trap(failure);
    CheckStopKey();
    if (helped && !halted) continue;  // whether to wait is seen anew
    if (!halted) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      halted_ = false;
    }
    ready_.notify_one();
  }
}

void RecordPipeline::Write() {
  std::unique_lock<std::mutex> lock(mutex_);
  std::string_view pieces[kGroup];
  // What the first batch not yet written out has written of its output
  // already, and all this thread has written.
  std::size_t offset = 0;
  std::uint64_t total = 0;
  for (;;) {
    // The batches of one write, in their order: up to the next multiple of
    // kWriteBytes of all written, which a file system takes fastest, the
    // rest of the last batch left for the next write.
    const std::size_t want = kWriteBytes - static_cast<std::size_t>(total % kWriteBytes);
    std::size_t count = 0, bytes = 0;
    bool flush = false;
    while (count < kGroup && bytes < want) {
      // The next batch put together. Until it is, this thread puts
      // together the first batch no thread has taken yet, when there is
      // one (the next itself, or one after it), rather than wait for a
      // thread to wake. The write ends early where the reading thread waits
      // for it.
      const std::size_t next = written_ + count;
      Batch& batch = batches_[next % kBatches];
      for (;;) {
        ready_.wait(lock, [this, next, count, &batch] {
          return quit_ || (count > 0 && flushAt_ == next) ||
                 (!halted_ && next < submitted_ && (batch.done || taken_ < submitted_));
        });
        if (quit_ || next == submitted_ || batch.done) break;
        Batch& other = batches_[taken_++ % kBatches];
        lock.unlock();
        PutTogether(put_, other);
        lock.lock();
        other.done = true;
      }
      if (quit_) return;
      if (next == submitted_) {
        flush = true;
        break;
      }
      bytes += batch.outLength - (count == 0 ? offset : 0);
      ++count;
    }
    lock.unlock();
    // The last batch's output cut where the write ends; the batches before
    // it are written out whole.
    const std::size_t over = !flush && bytes > want ? bytes - want : 0;
    std::size_t filled = 0, lastEnd = 0;
    for (std::size_t k = 0; k < count; ++k) {
      const Batch& batch = batches_[(written_ + k) % kBatches];
      const std::size_t from = k == 0 ? offset : 0;
      lastEnd = batch.outLength - (k + 1 == count ? over : 0);
      if (lastEnd > from) pieces[filled++] = std::string_view(batch.out.get() + from, lastEnd - from);
    }
    const int failure = filled > 0 ? dos::Host().OutputWrite({pieces, filled}) : 0;
    const bool stop = dos::Host().StopPressed();
    total += bytes - over;
    const std::size_t done = over > 0 ? count - 1 : count;
    offset = over > 0 ? lastEnd : 0;
    lock.lock();
    for (std::size_t k = 0; k < done; ++k) {
      Batch& batch = batches_[(written_ + k) % kBatches];
      batch.inLength = batch.outLength = 0;
    }
    written_ += done;
    // Nothing more is written until the thread that reads has seen why.
    if (failure != 0) failure_ = failure;
    if (failure != 0 || stop) halted_ = true;
    if (awaiting_ && (submitted_ - written_ <= wakeAt_ || halted_)) written_cv_.notify_one();
  }
}

void RecordPipeline::PutTogether(PutRow put, Batch& batch) {
  const char* p = batch.in.get();
  const char* const end = p + batch.inLength;
  std::string_view prefix = batch.prefix;
  batch.outLength = 0;
  while (p < end) {
    Head head;
    std::memcpy(&head, p, sizeof head);
    p += sizeof head;
    const char* const next = p + head.size;
    if (head.type == kRecords) {
      const char* heads = p;
      const char* bytes = p + head.name * sizeof(ShortHead);
      for (std::uint32_t k = 0; k < head.name; ++k, heads += sizeof(ShortHead)) {
        ShortHead record;
        std::memcpy(&record, heads, sizeof record);
        PutOne(put, batch, PackedRecord(record, bytes), prefix);
        bytes += record.size;
      }
      p = next;
      continue;
    }
    if (head.type != kRecord) {
      const std::string_view bytes(p, head.size);
      p = next;
      if (head.type == kPrefix) {
        prefix = bytes;
        continue;
      }
      if (batch.outRoom - batch.outLength < bytes.size()) Grow(batch, bytes.size());
      std::memcpy(batch.out.get() + batch.outLength, bytes.data(), bytes.size());
      batch.outLength += bytes.size();
      continue;
    }
    PutOne(put, batch, PackedRecord(head, p), prefix);
    p = next;
  }
}

void RecordPipeline::Grow(Batch& batch, std::size_t room) {
  // Twice as large, from some times a batch: the room stays for the batches
  // after it, and what of it no output reaches is never touched, so it
  // takes no memory.
  const std::size_t size = std::max({batch.outLength + room, batch.outRoom * 2, kBatchBytes * 4});
  std::unique_ptr<char[]> out(new char[size]);
  if (batch.outLength > 0) std::memcpy(out.get(), batch.out.get(), batch.outLength);
  batch.out = std::move(out);
  batch.outRoom = size;
}

void RecordPipeline::PutOne(PutRow put, Batch& batch, const DifRecord& r, std::string_view prefix) {
  const std::size_t room = RowRoom(r, prefix.size());
  if (batch.outRoom - batch.outLength < room) Grow(batch, room);
  char* const at = batch.out.get() + batch.outLength;
  batch.outLength += static_cast<std::size_t>(put(r, prefix, at) - at);
}

void RecordPipeline::Run() {
  for (;;) {
    Batch* batch;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      work_.wait(lock, [this] { return quit_ || taken_ < submitted_; });
      if (quit_) return;
      batch = &batches_[taken_++ % kBatches];
    }
    PutTogether(put_, *batch);
    {
      std::lock_guard<std::mutex> lock(mutex_);
      batch->done = true;
    }
    ready_.notify_one();
  }
}

char* RowPieces::Room(std::size_t n) {
  if (room_.size() - length_ < n) {
    Flush();
    if (room_.size() < n) room_.resize(n);
  }
  return room_.data() + length_;
}

void RowPieces::Flush() {
  if (length_ > 0) run_.WriteOutput(room_.data(), length_);
  length_ = 0;
}

void RowPieces::Bytes(std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
    const std::string_view piece = bytes.substr(at, kPiece);
    char* to = Room(piece.size());
    std::memcpy(to, piece.data(), piece.size());
    length_ += piece.size();
  }
}

void RowPieces::Convert(TextEscape escape, std::string_view sjis, bool& exact) {
  bool pieceExact;
  char* to = Room(TextRoom(sjis.size()));
  length_ = static_cast<std::size_t>(PutText(escape, sjis, to, pieceExact) - room_.data());
  exact = exact && pieceExact;
}

bool RowPieces::Text(int text, TextEscape escape) {
  bool exact = true;
  // A lead byte that ended the last piece, and begins a character.
  char lead[2];
  bool held = false;
  pieces_(text, [&](std::string_view bytes) {
    while (!bytes.empty()) {
      if (held) {
        // With the byte after it: one character, or the lead byte alone
        // and the next as a character of its own, as in the whole text.
        lead[1] = bytes[0];
        Convert(escape, std::string_view(lead, 2), exact);
        held = false;
        bytes.remove_prefix(1);
        continue;
      }
      std::string_view piece = bytes.substr(0, kPiece);
      // Where the piece's last character begins, walking it from its start
      // (a byte after a lead byte that is no trail is no lead byte either).
      std::size_t at = 0;
      while (at < piece.size()) at += dos::IsLeadByte(static_cast<unsigned char>(piece[at])) ? 2 : 1;
      if (at > piece.size()) {
        lead[0] = piece.back();
        held = true;
        piece.remove_suffix(1);
      }
      Convert(escape, piece, exact);
      bytes.remove_prefix(piece.size() + (held ? 1 : 0));
    }
  });
  // A lead byte that ends the text stands alone.
  if (held) Convert(escape, std::string_view(lead, 1), exact);
  return exact;
}

void RowPieces::Hex(int text) {
  pieces_(text, [this](std::string_view bytes) {
    for (std::size_t at = 0; at < bytes.size(); at += kPiece) {
      const std::string_view piece = bytes.substr(at, kPiece);
      length_ = static_cast<std::size_t>(PutHex(piece, Room(piece.size() * 2)) - room_.data());
    }
  });
}
