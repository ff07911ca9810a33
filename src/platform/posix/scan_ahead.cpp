#include "platform/posix/scan_ahead.h"

#include <linux/futex.h>
#include <malloc.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <new>
#include <utility>

#include "platform/posix/readable_file.h"

namespace dos::posix {

namespace {

// A slot's mark: the sequence number of the hint it holds, and its state.
enum SlotState : std::uint64_t { kQueued = 1, kScanning = 2, kScanned = 3, kLeft = 4 };
constexpr std::uint64_t Mark(std::uint64_t index, SlotState state) { return index << 3 | state; }

constexpr std::size_t kNameRoom = 80;  // the longest name the list stores
// A sleeping worker is woken when this many hints wait unclaimed; a woken
// worker wakes the next when this many still wait behind the one it took.
constexpr std::uint64_t kWakeBatch = 8;
constexpr std::uint64_t kChainBatch = 4;
// How long a worker looks for work, and the run for a file being scanned,
// before sleeping: about what a wake-up across cores costs.
constexpr std::chrono::microseconds kSpin{30};
// The longest sleep of the run, so that it sees a break in time even when
// the signal came just before it slept.
constexpr long kAwaitNanoseconds = 50'000'000;
// Workers call the scanner and the name lookup, no deeper; but a thread
// checker keeps its own thread state on the stack, some 900 KiB. A whole
// number of pages; only what is used takes memory.
constexpr std::size_t kStackBytes = 1024 * 1024;
// Under a memory limit, the workers' block is at most this part of what the
// limit leaves.
constexpr std::size_t kShareOfMemoryLeft = 16;

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
}

// The futex calls, on a 32-bit word: wait while it holds seen (at most the
// timeout, when one is given); wake up to count waiters.
void FutexWait(std::atomic<std::uint32_t>& word, std::uint32_t seen, const timespec* timeout) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAIT_PRIVATE, seen, timeout,
          nullptr, 0);
}

void FutexWake(std::atomic<std::uint32_t>& word, int count) {
  syscall(SYS_futex, reinterpret_cast<std::uint32_t*>(&word), FUTEX_WAKE_PRIVATE, count, nullptr,
          nullptr, 0);
}

// Spins until the test holds or the spin is over; yes when it holds.
template <typename Test>
bool SpinFor(Test test) {
  auto until = std::chrono::steady_clock::now() + kSpin;
  do {
    for (int i = 0; i < 64; ++i) {
      if (test()) return true;
      CpuRelax();
    }
  } while (std::chrono::steady_clock::now() < until);
  return test();
}

}  // namespace

struct ScanAhead::Slot {
  std::atomic<std::uint64_t> mark{0};
  std::uint8_t nameLength = 0;
  char name[kNameRoom];
  ScanRecord record;
};

struct ScanAhead::Worker {
  ScanAhead* owner = nullptr;
  pthread_t thread{};
  char* buffer = nullptr;
  bool fListsCurrentDirectory = false;
};

int ScanAhead::WorkersForThisProcess() {
  cpu_set_t cpus;
  int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  return std::clamp(cores - 1, 0, kMostWorkers);
}

ScanAhead::ScanAhead(DirectoryCache& listings, int workers)
    : listings_(listings), plannedWorkers_(workers) {}

ScanAhead::~ScanAhead() { Stop(); }

// The block: the workers' stacks first (each with a guard page below it),
// then the slots, the workers and their buffers.
std::size_t ScanAhead::BlockBytes(int workers) const {
  return static_cast<std::size_t>(workers) * kStackBytes + kWindow * sizeof(Slot) +
         static_cast<std::size_t>(workers + 1) * (sizeof(Worker) + kBufferBytes);
}

// The memory the process may still map: what the lower of its two limits
// leaves, the address-space limit above all it maps and the data limit
// above its private writable mappings (the heap, the list's blocks, the
// workers' block); the largest value when it has neither.
std::size_t MemoryLeft() {
  std::size_t left = SIZE_MAX;
  std::size_t mappedPages = 0;
  std::size_t dataPages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    // size resident shared text lib data: all pages mapped, and in data
    // the private writable ones with the stack.
    std::size_t unused = 0;
    if (std::fscanf(statm, "%zu %zu %zu %zu %zu %zu", &mappedPages, &unused, &unused, &unused,
                    &unused, &dataPages) != 6) {
      mappedPages = dataPages = 0;
    }
    std::fclose(statm);
  }
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  for (auto [resource, pages] : {std::pair{RLIMIT_AS, mappedPages}, {RLIMIT_DATA, dataPages}}) {
    struct rlimit limit;
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) continue;
    std::size_t used = pages * page;
    left = std::min<std::size_t>(left, limit.rlim_cur > used ? limit.rlim_cur - used : 0);
  }
  return left;
}

void ScanAhead::Start(FileScanner scanner) {
  if (plannedWorkers_ == 0 || block_ != nullptr || fStopped_) return;
  scanner_ = scanner;
  // Under a limit of the address space or of the data the workers take a
  // small part of what it leaves, or do not start: close to the limit, the
  // heap's own reserves would differ from those of a run without them, and
  // so would the run's ending. What the list needs later still has the
  // workers' memory first (Stop).
  std::size_t left = MemoryLeft();
  while (plannedWorkers_ > 0 && BlockBytes(plannedWorkers_) > left / kShareOfMemoryLeft)
    --plannedWorkers_;
  // As many workers as there is memory for, fewer when there is not.
  for (int workers = plannedWorkers_; workers > 0 && block_ == nullptr; --workers) {
    void* block = mmap(nullptr, BlockBytes(workers), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED) continue;
    block_ = block;
    blockBytes_ = BlockBytes(workers);
    plannedWorkers_ = workers;
  }
  if (block_ == nullptr) return;
  auto* bytes = static_cast<char*>(block_);
  char* stacks = bytes;
  bytes += static_cast<std::size_t>(plannedWorkers_) * kStackBytes;
  slots_ = reinterpret_cast<Slot*>(bytes);
  for (std::size_t i = 0; i < kWindow; ++i) new (&slots_[i]) Slot;
  bytes += kWindow * sizeof(Slot);
  // The workers, and last the run itself, which scans ahead too while it
  // waits.
  workers_ = reinterpret_cast<Worker*>(bytes);
  for (int i = 0; i <= plannedWorkers_; ++i) new (&workers_[i]) Worker;
  char* buffers = bytes + static_cast<std::size_t>(plannedWorkers_ + 1) * sizeof(Worker);
  // The workers' own allocations (the name lookup's) come from the one heap
  // of the process: a heap of their own would reserve address space that
  // the run's list may need.
  mallopt(M_ARENA_MAX, 1);
  // The workers take no signal: a break reaches the run's own thread, where
  // it ends a blocking call early.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  long page = sysconf(_SC_PAGESIZE);
  for (int i = 0; i < plannedWorkers_; ++i) {
    Worker& worker = workers_[workerCount_];
    worker.owner = this;
    worker.buffer = buffers + static_cast<std::size_t>(workerCount_) * kBufferBytes;
    worker.fListsCurrentDirectory = workerCount_ == 0;
    // The stack lies in the block, so that Stop gives it back with the rest.
    char* stack = stacks + static_cast<std::size_t>(workerCount_) * kStackBytes;
    mprotect(stack, static_cast<std::size_t>(page), PROT_NONE);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) break;
    int made = pthread_attr_setstack(&attributes, stack + page, kStackBytes - page);
    if (made == 0) made = pthread_create(&worker.thread, &attributes, Serve, &worker);
    pthread_attr_destroy(&attributes);
    // No thread, or no memory for one: fewer workers, or none.
    if (made != 0) break;
    ++workerCount_;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  runWorker_ = &workers_[workerCount_];
  runWorker_->buffer = buffers + static_cast<std::size_t>(workerCount_) * kBufferBytes;
  if (workerCount_ == 0) Stop();
}

void* ScanAhead::Serve(void* worker) {
  auto& self = *static_cast<Worker*>(worker);
  self.owner->ServeFrom(self);
  return nullptr;
}

void ScanAhead::ServeFrom(Worker& worker) {
  // The run's first lookups of names in other case than on disk need the
  // current directory's listing: it is read while the run reads its main
  // source.
  if (worker.fListsCurrentDirectory) {
    try {
      listings_.FindFolded(".", "");
    } catch (const std::bad_alloc&) {  // the run lists it when it needs it
      fStarved_.store(true);
    }
  }
  while (!fStopping_.load(std::memory_order_acquire) && !fStarved_.load()) {
    std::uint64_t index = 0;
    if (TryClaim(index)) {
      WakeOneIf(hinted_.load() - claimed_.load(), kChainBatch);
      ScanSlot(worker, index);
      continue;
    }
    if (!SpinFor([this] { return WorkWaits() || fStopping_.load(std::memory_order_relaxed); }))
      SleepUntilWork();
  }
}

bool ScanAhead::WorkWaits() const { return claimed_.load() < hinted_.load(); }

bool ScanAhead::TryClaim(std::uint64_t& index) {
  std::uint64_t next = claimed_.load();
  while (next < hinted_.load()) {
    if (claimed_.compare_exchange_weak(next, next + 1)) {
      index = next;
      return true;
    }
  }
  return false;
}

void ScanAhead::ScanSlot(Worker& worker, std::uint64_t index) {
  Slot& slot = slots_[index % kWindow];
  std::uint64_t queued = Mark(index, kQueued);
  // The run took it for itself, not begun.
  if (!slot.mark.compare_exchange_strong(queued, Mark(index, kScanning))) return;
  bool fScanned = false;
  ReadableFile file;
  std::string_view name(slot.name, slot.nameLength);
  bool fOpened = false;
  try {
    fOpened = OpenReadable(listings_, name, ReadableKinds::kPlainOnly, file) == kOk;
  } catch (const std::bad_alloc&) {
    // No memory for the name lookup: the file is the run's, and the workers
    // end before they take more that the run may need.
    fStarved_.store(true);
  }
  if (fOpened) {
    std::size_t filled = 0;
    // The budget is the buffer: a file that does not fit, by its size before
    // it is read, is left to the run.
    bool fWhole = file.size < kBufferBytes;
    while (fWhole) {
      std::size_t wanted = kBufferBytes - filled;
      ssize_t got = read(file.fd, worker.buffer + filled, wanted);
      // Only the run's own thread takes signals: a break there leaves the
      // file to the run, which then sees the break.
      if (got < 0) {
        fWhole = false;
        break;
      }
      filled += static_cast<std::size_t>(got);
      // A short read of a plain file is its end; a full buffer, a file that
      // grew past it.
      if (static_cast<std::size_t>(got) < wanted) break;
      fWhole = false;
    }
    close(file.fd);
    fScanned = fWhole && scanner_(std::string_view(worker.buffer, filled), slot.record);
  }
  slot.mark.store(Mark(index, fScanned ? kScanned : kLeft));
  doneSignal_.fetch_add(1);
  if (awaited_.load() == index + 1) FutexWake(doneSignal_, 1);
}

void ScanAhead::SleepUntilWork() {
  std::uint32_t seen = workSignal_.load();
  sleepers_.fetch_add(1);
  if (!WorkWaits() && !fStopping_.load()) FutexWait(workSignal_, seen, nullptr);
  sleepers_.fetch_sub(1);
  fWakeUnderWay_.store(false);
}

void ScanAhead::WakeOneIf(std::uint64_t waiting, std::uint64_t atLeast) {
  if (waiting < atLeast || sleepers_.load() == 0 || fWakeUnderWay_.exchange(true)) return;
  workSignal_.fetch_add(1);
  FutexWake(workSignal_, 1);
}

bool ScanAhead::Hint(std::string_view dosName) {
  // Without workers, or for a name longer than the list stores, the hint is
  // dropped: the run scans that file itself.
  if (workerCount_ == 0 || dosName.size() > kNameRoom) return true;
  std::uint64_t index = hinted_.load(std::memory_order_relaxed);
  if (index - taken_.load(std::memory_order_relaxed) == kWindow) return false;
  Slot& slot = slots_[index % kWindow];
  slot.nameLength = static_cast<std::uint8_t>(dosName.size());
  std::memcpy(slot.name, dosName.data(), dosName.size());
  slot.mark.store(Mark(index, kQueued), std::memory_order_release);
  hinted_.store(index + 1);
  WakeOneIf(index + 1 - claimed_.load(), kWakeBatch);
  return true;
}

void ScanAhead::ConsumeFront() {
  taken_.store(taken_.load(std::memory_order_relaxed) + 1, std::memory_order_release);
}

ScanAhead::Taken ScanAhead::Take(std::string_view dosName, ScanRecord& record) {
  if (workerCount_ == 0) return Taken::kLeft;
  std::uint64_t index = taken_.load(std::memory_order_relaxed);
  if (index == hinted_.load(std::memory_order_relaxed)) return Taken::kLeft;
  Slot& slot = slots_[index % kWindow];
  // Not the next hinted name: its hint was dropped, and the slot waits for
  // the name it holds.
  if (dosName != std::string_view(slot.name, slot.nameLength)) return Taken::kLeft;
  std::uint64_t mark = Mark(index, kQueued);
  // No worker has begun it: the run scans it itself rather than wait.
  if (slot.mark.compare_exchange_strong(mark, Mark(index, kLeft))) {
    std::uint64_t claimed = claimed_.load();
    while (claimed <= index && !claimed_.compare_exchange_weak(claimed, index + 1)) {
    }
    ConsumeFront();
    return Taken::kLeft;
  }
  if (mark == Mark(index, kScanning)) return Taken::kBusy;
  bool fScanned = mark == Mark(index, kScanned);
  if (fScanned) {
    record.lines = slot.record.lines;
    record.endState = slot.record.endState;
    record.size = slot.record.size;
    std::memcpy(record.bytes, slot.record.bytes, slot.record.size);
  }
  ConsumeFront();
  return fScanned ? Taken::kScanned : Taken::kLeft;
}

bool ScanAhead::HelpOrSpin() {
  std::uint64_t index = taken_.load(std::memory_order_relaxed);
  if (workerCount_ == 0 || index == hinted_.load(std::memory_order_relaxed)) return true;
  const Slot& slot = slots_[index % kWindow];
  auto fBusy = [&] { return slot.mark.load(std::memory_order_acquire) == Mark(index, kScanning); };
  // While a worker scans it, the run scans one behind it that no one has
  // begun, as a worker does.
  if (std::uint64_t ahead = 0; fBusy() && TryClaim(ahead)) {
    ScanSlot(*runWorker_, ahead);
    return true;
  }
  return SpinFor([&] { return !fBusy(); });
}

void ScanAhead::Await() {
  std::uint64_t index = taken_.load(std::memory_order_relaxed);
  if (workerCount_ == 0 || index == hinted_.load(std::memory_order_relaxed)) return;
  const Slot& slot = slots_[index % kWindow];
  awaited_.store(index + 1);
  std::uint32_t seen = doneSignal_.load();
  if (slot.mark.load() == Mark(index, kScanning)) {
    timespec timeout = {0, kAwaitNanoseconds};
    FutexWait(doneSignal_, seen, &timeout);
  }
  awaited_.store(0);
}

void ScanAhead::Stop() {
  fStopped_ = true;
  if (block_ == nullptr) return;
  fStopping_.store(true);
  workSignal_.fetch_add(1);
  FutexWake(workSignal_, INT_MAX);
  for (int i = 0; i < workerCount_; ++i) pthread_join(workers_[i].thread, nullptr);
  workerCount_ = 0;
  for (std::size_t i = 0; i < kWindow; ++i) slots_[i].~Slot();
  munmap(block_, blockBytes_);
  // What the workers' lookups left free at the top of the heap goes too.
  malloc_trim(0);
  block_ = nullptr;
  slots_ = nullptr;
  workers_ = nullptr;
  runWorker_ = nullptr;
}

}  // namespace dos::posix
