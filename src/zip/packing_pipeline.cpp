#include "zip/packing_pipeline.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <cassert>
#include <chrono>
#include <cstring>
#include <new>

#include "zip/file_part.h"
#include "zip/interruption.h"

namespace talyzip {
namespace {

// What a block costs beyond its bytes: its bookkeeping and the allocator's.
constexpr std::uint64_t kBlockOverhead = 256;

// The most blocks started ahead of the writer, however small: enough to
// keep every processor busy on small files, and a bound on their
// bookkeeping, which the budget, counting bytes, would let grow with the
// number of files.
constexpr std::size_t kMostBlocksAhead = 1024;
// Workers held back by that bound go on once the writer has taken a
// quarter of it: woken for every block, they would cost a wake-up of every
// processor per file.
constexpr std::size_t kResumeAtBlocksAhead = kMostBlocksAhead - kMostBlocksAhead / 4;

// A worker takes up to so many small files at once, of at most about so
// many bytes in all.
constexpr std::size_t kMostFilesTaken = 16;
constexpr std::uint64_t kMostBytesTaken = 256 * 1024;

// A file of at most so many bytes is read and deflated in the worker's own
// buffers, and only what the writer takes is kept.
constexpr std::size_t kSmallFileBytes = 64 * 1024;

std::uint64_t BlockStart(std::uint32_t block) { return std::uint64_t{block} * kBlockSize; }

std::size_t BlockLength(std::uint64_t fileSize, std::uint32_t block) {
  const std::uint64_t start = BlockStart(block);
  return start >= fileSize
             ? 0
             : static_cast<std::size_t>(std::min<std::uint64_t>(kBlockSize, fileSize - start));
}

template <typename T>
void Free(std::vector<T>& bytes) {
  std::vector<T>().swap(bytes);
}

// Level 0 stores every file; its deflaters are never used.
int DeflateLevel(int level) { return level == 0 ? 1 : level; }

}  // namespace

PackingPipeline::PackingPipeline(const std::vector<FileToPack>& files, int level,
                                 std::uint64_t budget, unsigned mostWorkers)
    : level_(level), budget_(budget), bounds_(DeflateLevel(level)), entries_(files.size()) {
  for (std::size_t i = 0; i < files.size(); ++i) {
    Entry& entry = entries_[i];
    entry.file = files[i];
    entry.blockCount = static_cast<std::uint32_t>(
        std::max<std::uint64_t>(1, (files[i].size + kBlockSize - 1) / kBlockSize));
    if (level_ == 0) entry.judgement = Judgement::kStored;
  }
  std::uint64_t blocks = 0;
  for (const Entry& entry : entries_) blocks += entry.blockCount;
  const auto threads = static_cast<unsigned>(
      std::min<std::uint64_t>({host::UsableProcessors(), blocks, mostWorkers}));
  workerCount_ = workers_.Start(threads, [this] { Work(); });
}

PackingPipeline::~PackingPipeline() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stopping_ = true;
  }
  workCv_.notify_all();
  roomCv_.notify_all();
  workers_.JoinAll();
}

std::uint64_t PackingPipeline::Reservation(const Entry& entry, std::uint32_t block) const {
  const std::size_t length = BlockLength(entry.file.size, block);
  std::uint64_t bytes = kBlockOverhead + length + 1;
  if (entry.judgement != Judgement::kStored) {
    bytes += bounds_.Bound(length) + (block > 0 ? kDictionarySize : 0);
  }
  return bytes;
}

bool PackingPipeline::TakeJob(std::unique_lock<std::mutex>& lock, std::size_t& entryIndex,
                              std::uint32_t& blockIndex) {
  std::uint64_t need = 0;
  for (;;) {
    if (stopping_ || nextEntry_ >= entries_.size()) return false;
    need = Reservation(entries_[nextEntry_], nextBlock_);
    // With nothing held a block starts whatever its size, so the run always
    // moves on.
    if (blocksAhead_ < kMostBlocksAhead && (held_ == 0 || held_ + need <= budget_)) break;
    ++stalledWorkers_;
    roomWoken_ = false;  // this worker has not been woken yet
    // A writer waiting to begin an entry may judge it early now.
    TellWriter(waitedEntry_);
    roomCv_.wait(lock);
    --stalledWorkers_;
  }
  StartNextBlock(need, entryIndex, blockIndex);
  return true;
}

void PackingPipeline::StartNextBlock(std::uint64_t need, std::size_t& entryIndex,
                                     std::uint32_t& blockIndex) {
  entryIndex = nextEntry_;
  blockIndex = nextBlock_;
  Entry& entry = entries_[entryIndex];
  if (blockIndex == 0) entry.blocks = std::make_unique<Block[]>(entry.blockCount);
  entry.blocks[blockIndex].held = need;
  held_ += need;
  ++blocksAhead_;
  if (++nextBlock_ == entry.blockCount) {
    ++nextEntry_;
    nextBlock_ = 0;
  }
}

void PackingPipeline::TakeJobs(std::unique_lock<std::mutex>& lock, std::vector<Job>& jobs) {
  jobs.clear();
  Job first;
  if (!TakeJob(lock, first.entry, first.block)) return;
  jobs.push_back(first);
  // Small files go a few at a time, so that a worker takes the pipeline's
  // lock once for several; the blocks of a large file go one by one, to be
  // spread over every worker.
  if (entries_[first.entry].blockCount != 1) return;
  std::uint64_t bytes = entries_[first.entry].file.size;
  while (jobs.size() < kMostFilesTaken && bytes < kMostBytesTaken && nextEntry_ < entries_.size() &&
         nextBlock_ == 0 && entries_[nextEntry_].blockCount == 1 &&
         blocksAhead_ < kMostBlocksAhead) {
    const std::uint64_t need = Reservation(entries_[nextEntry_], 0);
    if (held_ + need > budget_) break;
    Job next;
    bytes += entries_[nextEntry_].file.size;
    StartNextBlock(need, next.entry, next.block);
    jobs.push_back(next);
  }
}

void PackingPipeline::SumBlocks(const Entry& entry, std::uint32_t blocks, std::uint64_t& raw,
                                std::uint64_t& packed) {
  for (std::uint32_t b = 0; b < blocks; ++b) {
    raw += entry.blocks[b].length;
    packed += entry.blocks[b].packed.size();
  }
}

void PackingPipeline::Work() {
  try {
    TakeAndFillBlocks();
  } catch (const std::bad_alloc&) {
    // Whatever lock the worker held is released by now. The blocks it held
    // stay as they are: the writer fails at the first it waits for.
    std::lock_guard<std::mutex> lock(mutex_);
    outOfMemory_ = true;
    stopping_ = true;
    workCv_.notify_all();
    roomCv_.notify_all();
    ++readyChanges_;
    readyCv_.notify_all();
  }
}

void PackingPipeline::TakeAndFillBlocks() {
  BlockDeflater deflater(DeflateLevel(level_));
  Scratch scratch;
  std::unique_lock<std::mutex> lock(mutex_);
  std::vector<Job> jobs;
  jobs.reserve(kMostFilesTaken);
  for (TakeJobs(lock, jobs); !jobs.empty(); TakeJobs(lock, jobs)) {
    lock.unlock();
    for (const Job& job : jobs) Fill(entries_[job.entry], job.block, scratch, deflater);
    lock.lock();
    for (const Job& job : jobs) FinishBlock(job);
    WakeStalledIfRoom();
  }
}

void PackingPipeline::FinishBlock(const Job& job) {
  Entry& entry = entries_[job.entry];
  Block& block = entry.blocks[job.block];
  block.done = true;
  Free(block.dictionary);
  ++entry.done;
  if (entry.judgement == Judgement::kOpen && entry.done == entry.blockCount) {
    // A small file's block holds only its data as judged (FillSmallFile).
    bool smaller = !block.packed.empty();
    if (!IsSmallFile(entry)) {
      std::uint64_t raw = 0, packed = 0;
      SumBlocks(entry, entry.blockCount, raw, packed);
      smaller = packed < raw;
    }
    Judge(entry, smaller ? Judgement::kDeflated : Judgement::kStored);
  } else {
    Trim(block, entry.judgement);  // drops what this block no longer needs
  }
  TellWriter(job.entry);
}

void PackingPipeline::TellWriter(std::size_t entry) {
  ++readyChanges_;
  // Only the writer waits here, and only for the entry it is at: a block
  // done further on would wake it for nothing.
  if (waitedEntry_ != kNoEntry && entry == waitedEntry_) readyCv_.notify_one();
}

void PackingPipeline::WakeStalledIfRoom() {
  if (stalledWorkers_ == 0 || stopping_ || nextEntry_ >= entries_.size() ||
      blocksAhead_ > kResumeAtBlocksAhead) {
    return;
  }
  // Woken, the workers still count as stalled until each has run again;
  // waking them again meanwhile would only cost a system call each time.
  if (roomWoken_) return;
  if (held_ == 0 || held_ + Reservation(entries_[nextEntry_], nextBlock_) <= budget_) {
    roomWoken_ = true;
    roomCv_.notify_all();
  }
}

bool PackingPipeline::IsSmallFile(const Entry& entry) {
  return entry.blockCount == 1 && entry.file.size <= kSmallFileBytes;
}

void PackingPipeline::FillSmallFile(Entry& entry, Scratch& scratch, BlockDeflater& deflater) {
  Block& block = entry.blocks[0];
  const auto length = static_cast<std::size_t>(entry.file.size);
  scratch.raw.resize(length + 1);  // one more probes the end
  std::size_t got = 0;
  ReadFilePart(entry.file.hostPath, 0, scratch.raw, got, block.error);
  block.length = std::min(got, length);
  block.sizeChanged = got != length;
  block.crc = libdeflate_crc32(0, scratch.raw.data(), block.length);
  if (!block.error.empty()) return;
  const std::span<const unsigned char> data{scratch.raw.data(), block.length};
  if (entry.judgement != Judgement::kStored) {
    if (!deflater.Compress({}, data, true, scratch.packed)) {
      block.error = "out of memory for deflate";
      return;
    }
    // Judged at once: the block keeps only what the writer will take.
    if (scratch.packed.size() < block.length) {
      block.packed.assign(scratch.packed.begin(), scratch.packed.end());
      return;
    }
  }
  block.raw.assign(data.begin(), data.end());
}

void PackingPipeline::Fill(Entry& entry, std::uint32_t index, Scratch& scratch,
                           BlockDeflater& deflater) {
  if (IsSmallFile(entry)) {
    FillSmallFile(entry, scratch, deflater);
    return;
  }
  const std::size_t length = BlockLength(entry.file.size, index);
  const bool last = index + 1 == entry.blockCount;
  Block& block = entry.blocks[index];
  // The last block reads one byte more, to see whether the file goes on.
  block.raw.resize(length + (last ? 1 : 0));
  std::size_t got = 0;
  ReadFilePart(entry.file.hostPath, BlockStart(index), block.raw, got, block.error);
  block.length = std::min(got, length);
  block.sizeChanged = got != length;
  block.crc = libdeflate_crc32(0, block.raw.data(), block.length);

  // A file of one block needs no dictionary and gives none; its judgement
  // does not change while its block is worked on (see Entry), so it goes
  // on without the lock, which every worker and the writer share.
  if (index == 0 && last) {
    if (!block.error.empty() || entry.judgement == Judgement::kStored) return;
    if (!deflater.Compress({}, {block.raw.data(), block.length}, true, block.packed)) {
      block.error = "out of memory for deflate";
    }
    return;
  }
  std::unique_lock<std::mutex> lock(mutex_);
  // A stored entry's blocks are not deflated: the next needs no dictionary.
  if (!last && entry.judgement != Judgement::kStored) {
    // The next block refers back into exactly these bytes. A suffix of what
    // came before is a sound dictionary, so a short block gives a short one.
    Block& next = entry.blocks[index + 1];
    const std::size_t tail = std::min(block.length, kDictionarySize);
    next.dictionary.assign(block.raw.data() + block.length - tail, block.raw.data() + block.length);
    next.dictionaryReady = true;
    workCv_.notify_all();
  }
  if (!block.error.empty() || entry.judgement == Judgement::kStored) return;
  while (index > 0 && !block.dictionaryReady && !stopping_) workCv_.wait(lock);
  if (stopping_) return;
  lock.unlock();
  if (!deflater.Compress(block.dictionary, {block.raw.data(), block.length}, last, block.packed)) {
    block.error = "out of memory for deflate";
  }
}

void PackingPipeline::Release(Block& block, std::uint64_t keep) {
  held_ -= block.held;
  block.held = keep;
  held_ += keep;
}

std::span<PackingPipeline::Block> PackingPipeline::BlocksOf(Entry& entry) {
  return {entry.blocks.get(), entry.blocks ? entry.blockCount : 0};
}

std::uint32_t PackingPipeline::Started(const Entry& entry) const {
  const auto index = static_cast<std::size_t>(&entry - entries_.data());
  return index < nextEntry_ ? entry.blockCount : index == nextEntry_ ? nextBlock_ : 0;
}

void PackingPipeline::Judge(Entry& entry, Judgement judgement) {
  assert(Started(entry) == entry.done && "judged while a block is worked on");
  entry.judgement = judgement;
  for (Block& block : BlocksOf(entry)) Trim(block, judgement);
}

void PackingPipeline::Trim(Block& block, Judgement judgement) {
  if (!block.done || block.held == 0) return;
  if (judgement == Judgement::kDeflated) Free(block.raw);
  if (judgement == Judgement::kStored) Free(block.packed);
  if (judgement != Judgement::kOpen) Free(block.dictionary);
  Release(block, kBlockOverhead + block.raw.capacity() + block.packed.capacity() +
                     block.dictionary.capacity());
}

bool PackingPipeline::JudgeEarlyIfStalled(std::size_t index) {
  Entry& entry = entries_[index];
  // Only this entry's blocks hold the budget then: the writer has taken
  // every earlier one, and no later one starts before this entry's last.
  if (stalledWorkers_ == 0 || nextEntry_ != index || entry.done == 0 || entry.done != nextBlock_) {
    return false;
  }
  std::uint64_t raw = 0, packed = 0;
  SumBlocks(entry, entry.done, raw, packed);
  std::uint64_t mostGrowth = 0;
  for (std::uint32_t b = entry.done; b < entry.blockCount; ++b) {
    const std::size_t length = BlockLength(entry.file.size, b);
    mostGrowth += bounds_.Bound(length) - length;
  }
  Judge(entry, packed + mostGrowth < raw ? Judgement::kDeflated : Judgement::kStored);
  WakeStalledIfRoom();
  return true;
}

bool PackingPipeline::WaitFor(std::unique_lock<std::mutex>& lock, std::size_t entry,
                              std::string& error, bool& interrupted) {
  const std::uint64_t seen = readyChanges_;
  waitedEntry_ = entry;
  if (beforeWaiting_) {
    lock.unlock();
    beforeWaiting_();
    lock.lock();
  }
  readyCv_.wait_for(lock, std::chrono::milliseconds(50), [&] { return readyChanges_ != seen; });
  waitedEntry_ = kNoEntry;
  if (outOfMemory_) {
    error = "out of memory";
    return false;
  }
  if (!Interrupted()) return true;
  interrupted = true;
  error = "interrupted";
  return false;
}

bool PackingPipeline::Begin(std::size_t index, bool& deflated, std::string& error,
                            bool& interrupted) {
  std::unique_lock<std::mutex> lock(mutex_);
  Entry& entry = entries_[index];
  for (;;) {
    for (const Block& block : BlocksOf(entry)) {
      if (block.done && !block.error.empty()) {
        error = block.error;
        return false;
      }
    }
    if (entry.judgement != Judgement::kOpen) {
      deflated = entry.judgement == Judgement::kDeflated;
      return true;
    }
    if (!JudgeEarlyIfStalled(index) && !WaitFor(lock, index, error, interrupted)) return false;
  }
}

std::span<const unsigned char> PackingPipeline::DataOf(const Entry& entry,
                                                       const Block& block) const {
  if (entry.judgement == Judgement::kDeflated) return block.packed;
  return {block.raw.data(), block.length};
}

std::int64_t PackingPipeline::Read(std::size_t index, std::span<unsigned char> out,
                                   std::string& error, bool& interrupted) {
  std::unique_lock<std::mutex> lock(mutex_);
  Entry& entry = entries_[index];
  while (entry.taken < entry.blockCount) {
    // A stored entry is begun without waiting, so the writer may come to it
    // before any worker has started its first block (on a busy machine the
    // workers may not have run at all yet).
    if (!entry.blocks || !entry.blocks[entry.taken].done) {
      if (!WaitFor(lock, index, error, interrupted)) return -1;
      continue;
    }
    Block& block = entry.blocks[entry.taken];
    if (!block.error.empty()) {
      error = block.error;
      return -1;
    }
    const std::span<const unsigned char> data = DataOf(entry, block);
    const std::size_t count = std::min(out.size(), data.size() - entry.readOffset);
    // An empty file's block holds no bytes at all, not even a buffer.
    if (count > 0) std::memcpy(out.data(), data.data() + entry.readOffset, count);
    entry.readOffset += static_cast<std::uint32_t>(count);
    if (entry.readOffset == data.size()) {
      entry.crc = entry.taken == 0 ? block.crc
                                   : static_cast<std::uint32_t>(crc32_combine(
                                         entry.crc, block.crc, static_cast<z_off_t>(block.length)));
      entry.sizeRead += block.length;
      entry.packed += data.size();
      entry.sizeChanged = entry.sizeChanged || block.sizeChanged;
      Free(block.raw);
      Free(block.packed);
      Release(block, 0);
      --blocksAhead_;
      entry.readOffset = 0;
      if (++entry.taken == entry.blockCount) entry.blocks.reset();
      WakeStalledIfRoom();
    }
    if (count > 0) return static_cast<std::int64_t>(count);
  }
  return 0;
}

PackedTotals PackingPipeline::Totals(std::size_t index) const {
  std::lock_guard<std::mutex> lock(mutex_);
  const Entry& entry = entries_[index];
  return {entry.sizeRead, entry.packed, entry.crc, entry.sizeChanged};
}

}  // namespace talyzip
