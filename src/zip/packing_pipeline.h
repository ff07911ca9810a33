// The data of the entries being written, read and compressed ahead of the
// archive writer on every processor, within a fixed memory budget.
//
// Every file is cut into blocks of kBlockSize bytes (a smaller file is one
// block). Blocks are taken in the order the writer needs them, each one by
// a worker that reads it, computes its CRC and deflates it primed with the
// 32 KiB before it (see BlockDeflater), so that one large file is
// compressed on all processors just as many small ones are. A block is
// started only when its bytes fit in the budget beside those already held
// ahead of the writer, and only so many blocks go ahead however small they
// are; the writer frees each block as it takes it. Small files go to a
// worker a few at a time, each read and deflated in the worker's own
// buffers and judged at once, so that its block holds only what the writer
// takes.
//
// A file is stored when deflate does not make it smaller, judged on the
// whole file once all its blocks are compressed. A file too large for that
// (its blocks fill the budget before it is complete) is judged when the
// writer reaches it, on the part compressed so far: deflated only when what
// that part saved outweighs the most the rest could grow, so that a
// deflated entry is never larger than its file.
//
// Every block reads its own part of the file, and the dictionary of each
// block is the tail of the bytes its predecessor read, so the stream always
// decodes to exactly the bytes its CRC was computed over, even when the
// file changes meanwhile. A file that ends before its size at collection, or
// goes on after it, is stored as read (cut at that size) and flagged.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <vector>

#include "zip/block_deflater.h"
#include "zip/worker_threads.h"

namespace talyzip {

inline constexpr std::size_t kBlockSize = 1 << 20;

struct FileToPack {
  const char* hostPath;    // kept by the caller while the pipeline lives
  std::uint64_t size = 0;  // as collected
};

// An entry's data once the writer has taken all of it.
struct PackedTotals {
  std::uint64_t size = 0;    // bytes read from the file
  std::uint64_t packed = 0;  // bytes written to the archive
  std::uint32_t crc = 0;
  bool sizeChanged = false;  // the file ended before its size or went on after it
};

class PackingPipeline {
 public:
  // Starts the workers (level 0 stores every file): one per processor the
  // process may run on, fewer when there are fewer blocks, at most
  // mostWorkers, and as many of those as the host lets start.
  PackingPipeline(const std::vector<FileToPack>& files, int level, std::uint64_t budget,
                  unsigned mostWorkers);
  ~PackingPipeline();  // stops the workers after their current block
  PackingPipeline(const PackingPipeline&) = delete;
  PackingPipeline& operator=(const PackingPipeline&) = delete;

  // The writer's side, for the entries in order: Begin, then Read to the end.
  // Begin waits until the entry is judged and tells whether it is deflated;
  // false with the reason when its file cannot be read or the run was
  // interrupted (interrupted set).
  bool Begin(std::size_t entry, bool& deflated, std::string& error, bool& interrupted);
  // Up to out.size() bytes of the entry's data as it goes into the archive;
  // 0 at its end, -1 with the reason as for Begin.
  std::int64_t Read(std::size_t entry, std::span<unsigned char> out, std::string& error,
                    bool& interrupted);
  PackedTotals Totals(std::size_t entry) const;
  // What the writer does before it waits for data that is not there yet,
  // without the pipeline's lock.
  void BeforeWaiting(std::function<void()> hook) { beforeWaiting_ = std::move(hook); }
  // The workers running; with none (the host would start no thread) the
  // pipeline cannot deliver, and the caller must not begin an entry.
  unsigned Workers() const { return workerCount_; }
  std::uint64_t SizeOf(std::size_t entry) const { return entries_[entry].file.size; }  // collected

 private:
  enum class Judgement : unsigned char { kOpen, kDeflated, kStored };

  struct Block {
    std::vector<unsigned char> raw;         // the bytes read (one more probes the end)
    std::vector<unsigned char> packed;      // the same, deflated
    std::vector<unsigned char> dictionary;  // the tail of the previous block's bytes
    std::size_t length = 0;                 // of raw that belongs to the file
    std::uint32_t crc = 0;
    std::uint64_t held = 0;  // of the budget
    bool dictionaryReady = false;
    bool done = false;
    bool sizeChanged = false;
    std::string error;
  };

  // One per entry, as small as it can be: archives hold hundreds of
  // thousands of entries, and a block's bookkeeping lives only from its
  // start to the writer's taking it.
  struct Entry {
    FileToPack file;
    std::uint32_t blockCount = 1;
    std::uint32_t done = 0;        // blocks
    std::uint32_t taken = 0;       // blocks the writer has consumed
    std::uint32_t readOffset = 0;  // in the block being taken
    // Changes only while none of the entry's blocks is being worked on
    // (every block started is done), so that a worker, which looks at it
    // once before it reads and once before it compresses, never finds it
    // changed under a block it holds: a block is compressed, and gives its
    // successor a dictionary, exactly when the entry may still be deflated.
    // Judge asserts it in debug builds.
    Judgement judgement = Judgement::kOpen;
    // The totals of the blocks taken (PackedTotals), kept field by field so
    // that the record has no padding.
    bool sizeChanged = false;
    std::uint32_t crc = 0;
    std::uint64_t sizeRead = 0;
    std::uint64_t packed = 0;
    std::unique_ptr<Block[]> blocks;  // from the first block started to the writer's end
  };

  static std::span<Block> BlocksOf(Entry& entry);

  void Work();
  void TakeAndFillBlocks();
  struct Job {
    std::size_t entry = 0;
    std::uint32_t block = 0;
  };
  // The next block, waiting for room in the budget; false when there is
  // none left or the pipeline stops.
  bool TakeJob(std::unique_lock<std::mutex>& lock, std::size_t& entry, std::uint32_t& block);
  // The next block and, when it is a small file, the small files after it
  // that fit without waiting; none when there is nothing left.
  void TakeJobs(std::unique_lock<std::mutex>& lock, std::vector<Job>& jobs);
  void StartNextBlock(std::uint64_t need, std::size_t& entry, std::uint32_t& block);
  // A block filled: done, and its entry judged once all its blocks are.
  void FinishBlock(const Job& job);
  // A worker's buffers for a small file's bytes and their deflated form,
  // kept from file to file.
  struct Scratch {
    std::vector<unsigned char> raw;
    std::vector<unsigned char> packed;
  };
  void Fill(Entry& entry, std::uint32_t index, Scratch& scratch, BlockDeflater& deflater);
  void FillSmallFile(Entry& entry, Scratch& scratch, BlockDeflater& deflater);
  static bool IsSmallFile(const Entry& entry);
  std::uint64_t Reservation(const Entry& entry, std::uint32_t block) const;
  // Sets the entry's judgement and drops from its done blocks what that
  // judgement no longer needs.
  void Judge(Entry& entry, Judgement judgement);
  // The entry's blocks that workers have taken, done or not.
  std::uint32_t Started(const Entry& entry) const;
  void Trim(Block& block, Judgement judgement);
  // The bytes read and deflated of the entry's first blocks.
  static void SumBlocks(const Entry& entry, std::uint32_t blocks, std::uint64_t& raw,
                        std::uint64_t& packed);
  bool JudgeEarlyIfStalled(std::size_t index);
  // Wakes the workers waiting for room when the next block now fits.
  void WakeStalledIfRoom();
  void Release(Block& block, std::uint64_t keep);
  std::span<const unsigned char> DataOf(const Entry& entry, const Block& block) const;
  // The writer's wait for news of the entry it is at.
  bool WaitFor(std::unique_lock<std::mutex>& lock, std::size_t entry, std::string& error,
               bool& interrupted);
  // News for the writer: counted always, and the writer woken when it waits
  // for that entry.
  void TellWriter(std::size_t entry);

  const int level_;
  const std::uint64_t budget_;
  const BlockDeflater bounds_;  // set up as the workers' deflaters, for their bounds only
  mutable std::mutex mutex_;
  std::condition_variable workCv_;   // a block's dictionary is ready
  std::condition_variable roomCv_;   // a worker waiting for room may start its block
  std::condition_variable readyCv_;  // a block is done or judged
  // Counts what readyCv_ tells, so that the writer, which lets go of the
  // lock before it waits, sees what came meanwhile.
  std::uint64_t readyChanges_ = 0;
  static constexpr std::size_t kNoEntry = SIZE_MAX;
  std::size_t waitedEntry_ = kNoEntry;  // the entry the writer waits for, if it waits
  // The stalled workers were woken, and none has stalled since.
  bool roomWoken_ = false;
  std::function<void()> beforeWaiting_;
  std::vector<Entry> entries_;
  std::size_t nextEntry_ = 0;  // the next block to start
  std::uint32_t nextBlock_ = 0;
  std::uint64_t held_ = 0;
  std::size_t blocksAhead_ = 0;  // started and not yet taken by the writer
  unsigned stalledWorkers_ = 0;  // waiting for room in the budget or for the writer
  bool stopping_ = false;
  // A worker ran out of memory: every worker stops, and the writer, once it
  // waits for what is not there, fails its entry with that reason.
  bool outOfMemory_ = false;
  unsigned workerCount_ = 0;
  host::WorkerThreads workers_;
};

}  // namespace talyzip
