#include "run/GenerateRows.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "generator/RowProgram.h"
#include "progress/Progress.h"
#include "rtl/Random.h"
#include "run/RowSink.h"
#include "run/RowSource.h"
#include "textio/LineWriter.h"

namespace {

// A block's lines are handed to the writer in pieces of about this size, so a block of long
// rows never has to be held whole.
constexpr size_t kChunkBytes = size_t{256} << 10;
// Lines waiting for the writer beyond this many bytes hold back new blocks (the block being
// written always goes on), so memory stays bounded whatever the threads and the rows.
constexpr size_t kQueueBytes = size_t{8} << 20;

// Lines made by one thread, waiting to be written.
struct TChunk {
  TByteBuffer bytes;
  std::vector<uint32_t> ends;  // offset after each line's break
};

class TRowPipeline {
 public:
  TRowPipeline(TGenerateRowsSettings& AGRS, TProgress& AProgress)
      : G(AGRS), FProgress(AProgress), FProgram(*AGRS.program), FFormat(*AGRS.format) {
    if (G.sink != nullptr) {
      FSink = G.sink;
    } else {
      FLineSink = std::make_unique<TLineSink>(*G.outLines);
      FSink = FLineSink.get();
    }
    // Grouped so that a part ending at the largest 64-bit row number does not overflow.
    const int64_t last = G.firstRow + (G.partRows - 1);
    // Without fixed rotate uses every row before the part is made too (and dropped), by
    // one thread, so the lists stand where the whole run has them.
    FSequential = G.rows ? !G.rows->InAnyOrder() : !FProgram.RotateUsesFixed();
    FFirstBlock = FSequential ? 0 : (G.firstRow - 1) / kBlockRows;
    FLastBlock = (last - 1) / kBlockRows;
    FNextBlock = FFirstBlock;
    FCurrent = FFirstBlock;
    FThreads = FSequential ? 1 : std::max(1, G.threads);
    // Columns drawn straight into the line's bytes (rows of a row source come made).
    if (!G.rows) {
      FByteColumns = FFormat.ByteColumns(FProgram);
      FEscapes = FFormat.ByteEscapes();
      MakeByteLine();
    }
    // Blocks ahead of the one being written: enough to keep every thread busy.
    FWindow = 2 * FThreads + 1;
  }

  // The calling thread makes rows too, so one thread means no other thread at all. Whichever
  // thread hands in the lines of the block next in order writes them (see Deliver): no
  // thread only waits to write, and no line waits for a thread to wake.
  void Run() {
    if (G.partRows <= 0) return;
    std::vector<std::thread> helpers;
    try {
      for (int t = 1; t < FThreads; ++t) helpers.emplace_back([this] { Work(); });
    } catch (...) {
      Fail(std::current_exception());
    }
    Work();
    for (std::thread& h : helpers) h.join();
    if (FError) std::rethrow_exception(FError);
  }

 private:
  struct Slot {
    std::deque<std::unique_ptr<TChunk>> chunks;
    bool complete = false;
    bool cut = false;  // ended early by a Break
  };

  void Fail(std::exception_ptr e) {
    {
      std::lock_guard<std::mutex> lock(FMutex);
      if (!FError) FError = e;
      FStop = true;
    }
    FChanged.notify_all();
  }

  // Waits under the lock; counted, so that the threads that change what waiters look at
  // wake them only when someone waits.
  template <class Pred>
  void WaitFor(std::unique_lock<std::mutex>& lock, Pred ready) {
    ++FWaiting;
    FChanged.wait(lock, ready);
    --FWaiting;
  }

  void WakeWaiters() {
    if (FWaiting > 0) FChanged.notify_all();
  }

  std::unique_ptr<TChunk> TakeChunk() {
    std::lock_guard<std::mutex> lock(FMutex);
    if (FFree.empty()) return std::make_unique<TChunk>();
    auto c = std::move(FFree.back());
    FFree.pop_back();
    return c;
  }

  // Hands in a chunk of block b. When no thread is writing, this one takes the writer's role
  // and writes every chunk that is next in order, its own and those of other threads. A
  // chunk that does not end its block then waits until b is the block being written, so a
  // thread never holds more than one chunk ahead.
  void Deliver(int64_t b, std::unique_ptr<TChunk> chunk, bool complete, bool cut) {
    std::unique_lock<std::mutex> lock(FMutex);
    Slot& slot = FSlots[b];
    FQueued += chunk->bytes.Size();
    slot.chunks.push_back(std::move(chunk));
    if (complete) {
      slot.complete = true;
      slot.cut = cut;
    }
    if (!FWriting) {
      FWriting = true;
      WriteReady(lock);  // an error leaves the role taken: the run stops anyway
      FWriting = false;
    }
    if (!complete) WaitFor(lock, [&] { return FStop || FCurrent >= b; });
  }

  // Writes the chunks that are next in order, with the lock held except while writing.
  void WriteReady(std::unique_lock<std::mutex>& lock) {
    while (!FStop && FCurrent <= FLastBlock) {
      auto it = FSlots.find(FCurrent);
      if (it == FSlots.end()) return;
      Slot& slot = it->second;
      if (!slot.chunks.empty()) {
        std::unique_ptr<TChunk> chunk = std::move(slot.chunks.front());
        slot.chunks.pop_front();
        lock.unlock();
        const size_t bytes = chunk->bytes.Size();
        WriteChunk(*chunk);
        lock.lock();
        FQueued -= bytes;
        // Kept for reuse unless it grew large (long rows) or enough are kept already.
        if (chunk->bytes.Capacity() <= 2 * kChunkBytes &&
            FFree.size() < static_cast<size_t>(2 * FThreads + 2))
          FFree.push_back(std::move(chunk));
        WakeWaiters();
        continue;
      }
      if (!slot.complete) return;
      const bool cut = slot.cut;
      FSlots.erase(it);
      ++FCurrent;
      if (cut) FStop = true;  // a Break: later blocks are dropped, the lines stay a prefix
      WakeWaiters();
    }
  }

  void Work() {
    try {
      TRowState state;
      // A row source makes each row from its own stream, in a cursor of this thread.
      std::unique_ptr<TRowCursor> cursor = G.rows ? G.rows->NewCursor() : nullptr;
      if (!FByteColumns.empty() && !FByteLine) FProgram.HoldBytes(state, FByteColumns, FEscapes);
      bool started = false;
      for (;;) {
        int64_t b;
        {
          std::unique_lock<std::mutex> lock(FMutex);
          WaitFor(lock, [&] {
            return FStop || FNextBlock > FLastBlock ||
                   (FNextBlock < FCurrent + FWindow &&
                    (FQueued < kQueueBytes || FNextBlock == FCurrent));
          });
          if (FStop || FNextBlock > FLastBlock) return;
          b = FNextBlock++;
        }
        const int64_t blockFirst = b * kBlockRows + 1;
        if (!FSequential || !started) {
          if (cursor) {
            cursor->Start(blockFirst);
          } else {
            FProgram.Start(state, blockFirst, G.nRows);
          }
        }
        started = true;
        MakeBlock(b, state, cursor.get());
      }
    } catch (...) {
      Fail(std::current_exception());
    }
  }

  const TRowState& MakeRow(int64_t row, TRowState& own, TRowCursor* cursor) {
    if (cursor) return cursor->Make(row);
    FProgram.Generate(row, own);
    return own;
  }

  // A line whose every column is drawn as bytes, in column order, is one program of the
  // fixed bytes around the values and the values' draws: FByteLine.
  void MakeByteLine() {
    const size_t n = static_cast<size_t>(FProgram.ColumnCount());
    std::vector<std::string> gaps;
    std::vector<size_t> written;
    if (FByteColumns.size() != n || !FFormat.LineGaps(gaps, written) || written.size() != n ||
        gaps.size() != n + 1)
      return;
    auto line = std::make_unique<TByteDraw>(FEscapes);
    line->AddBytes(gaps[0]);
    for (size_t c = 0; c < n; ++c) {
      if (written[c] != c || !FByteColumns[c] ||
          !FProgram.AddByteColumn(static_cast<int>(c), *line))
        return;
      line->AddBytes(gaps[c + 1]);
    }
    FByteLine = std::move(line);
  }

  // MakeBlock for lines that FByteLine draws whole: the same rows, draws and bytes. A loop of
  // its own for lines with row numbers, so that the others' loop carries no counters.
  void MakeByteBlock(int64_t b) {
    if (FByteLine->HasRowNumbers()) {
      DrawByteBlock<true>(b);
    } else {
      DrawByteBlock<false>(b);
    }
  }

  template <bool RowNumbers>
  void DrawByteBlock(int64_t b) {
    rtl::SeedStream(G.seed, static_cast<uint64_t>(b));
    const int64_t first = b * kBlockRows + 1;
    const int64_t partLast = G.firstRow + (G.partRows - 1);
    const int64_t count = partLast - first < kBlockRows ? partLast - first + 1 : kBlockRows;
    const TByteDraw& line = *FByteLine;
    const size_t longest = line.Longest();
    auto chunk = TakeChunk();
    bool cut = false;
    rtl::TLocalRandom random;
    // Row numbers count on from the block's first row, drawn or dropped alike.
    TByteDraw::TRowNumbers numbers;
    if constexpr (RowNumbers) line.StartRows(numbers, first);
    for (int64_t i = 0; i < count; ++i) {
      const int64_t row = first + i;
      if (FStop.load(std::memory_order_relaxed)) return;
      char* const d = chunk->bytes.Reserve(longest);
      char* end;
      if constexpr (RowNumbers) {
        end = line.Draw(d, random, numbers);
      } else {
        end = line.Draw(d, random);
      }
      if (row < G.firstRow) continue;  // before the part: drawn only for what follows
      chunk->bytes.Commit(static_cast<size_t>(end - d));
      chunk->ends.push_back(static_cast<uint32_t>(chunk->bytes.Size()));
      if (FProgress.Terminated()) {
        cut = true;
        break;
      }
      if (chunk->bytes.Size() >= kChunkBytes) {
        Deliver(b, std::move(chunk), false, false);
        chunk = TakeChunk();
      }
    }
    random.Save();
    Deliver(b, std::move(chunk), true, cut);
  }

  void MakeBlock(int64_t b, TRowState& own, TRowCursor* cursor) {
    if (!cursor && FByteLine) {
      MakeByteBlock(b);
      return;
    }
    if (!cursor) rtl::SeedStream(G.seed, static_cast<uint64_t>(b));
    const int64_t first = b * kBlockRows + 1;
    const int64_t partLast = G.firstRow + (G.partRows - 1);
    // Counted, not compared with the last row: the last row may be the largest 64-bit number.
    const int64_t count = partLast - first < kBlockRows ? partLast - first + 1 : kBlockRows;
    auto chunk = TakeChunk();
    bool cut = false;
    for (int64_t i = 0; i < count; ++i) {
      const int64_t row = first + i;
      if (FStop.load(std::memory_order_relaxed)) return;
      const TRowState& state = MakeRow(row, own, cursor);
      if (row < G.firstRow) continue;  // before the part: made only for what follows
      const size_t rowStart = chunk->bytes.Size();
      const std::string_view* held = cursor ? nullptr : state.HeldBytes();
      FFormat.AppendRow(row, state.Values(), state.Nulls(), chunk->bytes, false, held);
      // Checked after each row, as a Break always lets the row in hand finish.
      if (FProgress.Terminated()) {
        if (FFormat.EndsDiffer()) {
          // The last row of the output: made again so that it closes what it belongs to.
          chunk->bytes.Truncate(rowStart);
          FFormat.AppendRow(row, state.Values(), state.Nulls(), chunk->bytes, true, held);
        }
        chunk->ends.push_back(static_cast<uint32_t>(chunk->bytes.Size()));
        cut = true;
        break;
      }
      chunk->ends.push_back(static_cast<uint32_t>(chunk->bytes.Size()));
      if (chunk->bytes.Size() >= kChunkBytes) {
        Deliver(b, std::move(chunk), false, false);
        chunk = TakeChunk();
      }
    }
    Deliver(b, std::move(chunk), true, cut);
  }

  void WriteChunk(TChunk& chunk) {
    const size_t lines = chunk.ends.size();
    if (lines > 0) {
      const int64_t start = FSink->NextOffset();
      try {
        FSink->WriteRows(chunk.bytes.View(), chunk.ends.data(), lines);
        FProgress.IncProcessed(static_cast<int64_t>(lines));
        FProgress.IncProgress(static_cast<int64_t>(lines));
        FSink->Flush();
      } catch (...) {
        // A write that failed part way (a full disk) may have put some rows out in full:
        // they are written too, and a row cut short is not.
        const int64_t taken = start < 0 ? -1 : FSink->TakenBytes() - start;
        size_t whole = 0;
        while (whole < lines && taken >= 0 && chunk.ends[whole] <= static_cast<uint64_t>(taken))
          ++whole;
        G.rowsFlushed += static_cast<int64_t>(whole);
        throw;
      }
      G.rowsFlushed += static_cast<int64_t>(lines);
    }
    chunk.bytes.Clear();
    chunk.ends.clear();
  }

  TGenerateRowsSettings& G;
  TProgress& FProgress;
  const TRowProgram& FProgram;
  const TRowEncoder& FFormat;
  std::unique_ptr<TLineSink> FLineSink;
  TRowSink* FSink = nullptr;
  bool FSequential = false;
  std::vector<uint8_t> FByteColumns;     // drawn as bytes (TRowEncoder::ByteColumns)
  TByteEscapes FEscapes;                 // how they are escaped
  std::unique_ptr<TByteDraw> FByteLine;  // every line drawn whole as bytes, when it can be
  int FThreads = 1;
  int64_t FWindow = 3;
  int64_t FFirstBlock = 0, FLastBlock = 0;

  std::mutex FMutex;
  std::condition_variable FChanged;
  int64_t FNextBlock = 0;  // the next block a thread takes
  int64_t FCurrent = 0;    // the block being written
  std::map<int64_t, Slot> FSlots;
  size_t FQueued = 0;  // bytes of the chunks waiting in FSlots
  std::vector<std::unique_ptr<TChunk>> FFree;
  bool FWriting = false;           // a thread holds the writer's role
  int FWaiting = 0;                // threads waiting on FChanged
  std::atomic<bool> FStop{false};  // changed under FMutex, also read without it
  std::exception_ptr FError;
};

}  // namespace

void PartRange(int64_t ARows, int64_t AK, int64_t AN, int64_t& AFirstRow, int64_t& ACount) {
  const auto at = [&](int64_t k) {
    return static_cast<int64_t>(static_cast<__int128>(ARows) * k / AN);
  };
  AFirstRow = at(AK - 1) + 1;
  ACount = at(AK) - at(AK - 1);
}

void BatchPartRange(int64_t ARows, int64_t ABatch, int64_t AK, int64_t AN, int64_t& AFirstRow,
                    int64_t& ACount) {
  if (ABatch <= 1 || ARows <= 0) {
    PartRange(ARows, AK, AN, AFirstRow, ACount);
    return;
  }
  const int64_t groups = ARows / ABatch + (ARows % ABatch != 0 ? 1 : 0);
  int64_t firstGroup = 0, groupCount = 0;
  PartRange(groups, AK, AN, firstGroup, groupCount);
  const __int128 first = static_cast<__int128>(firstGroup - 1) * ABatch + 1;
  const __int128 last =
      std::min<__int128>(ARows, static_cast<__int128>(firstGroup + groupCount - 1) * ABatch);
  AFirstRow = static_cast<int64_t>(std::min<__int128>(first, INT64_MAX));
  ACount = groupCount == 0 ? 0 : static_cast<int64_t>(last - first + 1);
}

void GenerateRows(TGenerateRowsSettings& AGRS, TProgress& AProgress) {
  TRowPipeline(AGRS, AProgress).Run();
}
