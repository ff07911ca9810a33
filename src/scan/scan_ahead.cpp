#include "scan/scan_ahead.h"

#include <chrono>
#include <cstring>
#include <new>
#include <type_traits>

#include "base/console.h"
#include "base/short_text.h"
#include "base/text_file.h"
#include "scan/file_list.h"
#include "scan/unit_folders.h"

namespace talypack {

namespace {

// A slot's mark: the sequence number of the hint it holds, and its state.
enum SlotState : std::uint64_t { kQueued = 1, kScanning = 2, kScanned = 3, kRunScans = 4 };
constexpr std::uint64_t Mark(std::uint64_t index, SlotState state) { return index << 3 | state; }

// A woken worker wakes the next when this many still wait behind the one
// it took.
constexpr std::uint64_t kChainBatch = 4;
// How long a worker looks for work, and the run for a file being scanned,
// before sleeping: about what a wake-up across cores costs.
constexpr std::chrono::microseconds kSpin{30};
// The longest sleep of the run, so that it looks for a break in time.
constexpr std::chrono::milliseconds kAwaitLongest{50};

void CpuRelax() {
#if defined(__x86_64__) || defined(__i386__)
  __builtin_ia32_pause();
#endif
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

// Who may touch a slot's plain fields when: the run writes the name before
// it marks the slot queued, and rewrites the slot only once it has taken
// it; a worker touches the slot only between its claim (the mark from
// queued to scanning) and its last mark, and the run reads the record only
// after that mark. So at any time one thread alone has the plain fields.
struct ScanAhead::Slot {
  std::atomic<std::uint64_t> mark{0};
  std::uint8_t nameLength = 0;
  char name[kStoredNameLength];
  ScanRecord record;
};

ScanAhead::~ScanAhead() { Stop(); }

std::size_t ScanAhead::MemoryFor(int workers) const {
  return kWindow * sizeof(Slot) + static_cast<std::size_t>(workers) * kBufferBytes;
}

void ScanAhead::Begin(void* memory, int) {
  // The memory goes back without a word to the slots.
  static_assert(std::is_trivially_destructible_v<Slot>);
  slots_ = static_cast<Slot*>(memory);
  for (std::size_t i = 0; i < kWindow; ++i) new (&slots_[i]) Slot;
  buffers_ = static_cast<char*>(memory) + kWindow * sizeof(Slot);
}

char* ScanAhead::BufferOf(int worker) const {
  return buffers_ + static_cast<std::size_t>(worker) * kBufferBytes;
}

void ScanAhead::Start(const std::vector<std::string>& unitFolders) {
  if (fStarted_) return;
  fStarted_ = true;
  unitFolders_ = &unitFolders;
  workers_ = machine_.StartWorkers(*this);
}

void ScanAhead::Stop() {
  fStarted_ = true;
  if (Running()) machine_.StopWorkers();
}

void ScanAhead::Quit() {
  {
    std::lock_guard<std::mutex> hold(sleepLock_);
    fQuitting_.store(true);
  }
  workAwake_.notify_all();
  // The machine takes the memory back once the workers have returned: from
  // here on the run touches no slot. The workers still read slots_, so it
  // stays as it is.
  workers_ = 0;
}

void ScanAhead::Serve(int worker) {
  char* buffer = BufferOf(worker);
  while (!fQuitting_.load()) {
    std::uint64_t index = 0;
    if (TryClaim(index)) {
      scanning_.fetch_add(1);
      WakeOneIf(hinted_.load() - claimed_.load(), kChainBatch);
      ScanSlot(buffer, index);
      scanning_.fetch_sub(1);
      continue;
    }
    if (!SpinFor([this] { return WorkWaits() || fQuitting_.load(std::memory_order_relaxed); }))
      SleepUntilWork();
  }
}

bool ScanAhead::WorkWaits() const { return claimed_.load() < hinted_.load(); }

bool ScanAhead::WorkerIsFree() const { return scanning_.load() < workers_; }

bool ScanAhead::Pending(std::uint64_t mark, std::uint64_t index) {
  return mark == Mark(index, kScanning) || mark == Mark(index, kQueued);
}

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

void ScanAhead::ScanSlot(char* buffer, std::uint64_t index) {
  Slot& slot = slots_[index % kWindow];
  std::uint64_t queued = Mark(index, kQueued);
  // The claim of the slot: it fails when the run took it for itself, not
  // begun, or has since hinted another name into it.
  if (!slot.mark.compare_exchange_strong(queued, Mark(index, kScanning))) return;
  bool fScanned = ReadAndScan(buffer, slot);
  // Sequentially consistent with the load of awaited_ after it, as Await's
  // store of awaited_ is with its load of the mark: either this worker sees
  // the run waiting and wakes it, or the run sees the slot done.
  slot.mark.store(Mark(index, fScanned ? kScanned : kRunScans));
  if (awaited_.load() == index + 1) {
    std::lock_guard<std::mutex> hold(awaitLock_);
    awaitDone_.notify_one();
  }
}

// Reads the slot's file where its name points, else in the first unit
// folder that holds it, as the run's open would find it, and scans it into
// the slot's record. No when the run is to open it itself.
bool ScanAhead::ReadAndScan(char* buffer, Slot& slot) {
  std::string_view name(slot.name, slot.nameLength);
  std::size_t size = 0;
  dos::Error error = machine_.ReadWholeFile(name, buffer, kBufferBytes, size);
  slot.record.folder = ScanRecord::kWhereNamed;
  ShortText path;
  if (NotFoundWhereNamed(error)) {
    ShortText named;
    named = name;
    const std::vector<std::string>& folders = *unitFolders_;
    for (std::size_t i = 0; i < folders.size(); ++i) {
      if (!NameInFolder(folders[i], named, path)) continue;
      // The run's open would cut the path, and may then find another file.
      if (!OpensWhole(path)) return false;
      if (machine_.ReadWholeFile(path.View(), buffer, kBufferBytes, size) == dos::kOk) {
        slot.record.folder = static_cast<int>(i);
        error = dos::kOk;
        name = path.View();
        break;
      }
    }
  }
  if (error != dos::kOk) return false;
  if (size < kBufferBytes) return ScanIntoRecord(std::string_view(buffer, size), slot.record);
  // Larger than the buffer, or not read whole for another reason: read
  // again in pieces through it, each as the file holds it when it is read.
  TextInPieces text(buffer, kBufferBytes);
  std::uint64_t offset = 0;
  auto readPiece = [&](char* at, std::size_t room, std::size_t& got) {
    // Workers told to quit stop within a piece: the run ends or reads on
    // itself.
    if (fQuitting_.load(std::memory_order_relaxed)) return false;
    if (!machine_.ReadFilePiece(name, offset, at, room, got)) return false;
    offset += got;
    return true;
  };
  return ScanPiecesIntoRecord(text, readPiece, slot.record);
}

void ScanAhead::SleepUntilWork() {
  std::unique_lock<std::mutex> hold(sleepLock_);
  // A worker on its way to sleep takes back any wake-up under way: one
  // that found no sleeper (the worker it was meant for saw work and did not
  // sleep) would otherwise keep every later one from being made.
  fWakeUnderWay_.store(false);
  std::uint32_t seen = workSignal_;
  // Sequentially consistent with PublishHints' store of hinted_ and its
  // load of sleepers_ after it: either this worker, counted as a sleeper,
  // sees the new hint and does not sleep, or PublishHints sees it counted
  // and wakes it, changing the signal under the lock this worker holds
  // until it sleeps.
  sleepers_.fetch_add(1);
  workAwake_.wait(hold, [&] { return WorkWaits() || fQuitting_.load() || workSignal_ != seen; });
  sleepers_.fetch_sub(1);
  fWakeUnderWay_.store(false);
}

// One wake-up at a time: while one is under way, until a worker goes to
// sleep or leaves its sleep, a wake-up more would only make a system call
// for a worker already woken. Every sleeper entered its sleep before the
// wake-up under way was made, so that one of them takes it.
void ScanAhead::WakeOneIf(std::uint64_t waiting, std::uint64_t atLeast) {
  if (waiting < atLeast || sleepers_.load() == 0 || fWakeUnderWay_.exchange(true)) return;
  {
    std::lock_guard<std::mutex> hold(sleepLock_);
    ++workSignal_;
  }
  workAwake_.notify_one();
}

bool ScanAhead::Hint(std::string_view dosName) {
  if (!HintLater(dosName)) return false;
  PublishHints();
  return true;
}

bool ScanAhead::HintLater(std::string_view dosName) {
  // Without workers, or for a name longer than the list stores, the hint is
  // dropped: the run scans that file itself.
  if (!Running() || dosName.size() > static_cast<std::size_t>(kStoredNameLength)) return true;
  std::uint64_t index = staged_;
  if (index - taken_ == kWindow) return false;
  Slot& slot = slots_[index % kWindow];
  slot.nameLength = static_cast<std::uint8_t>(dosName.size());
  std::memcpy(slot.name, dosName.data(), dosName.size());
  // The name is the slot's before the mark shows it queued: a worker claims
  // it through the mark, after it saw the hint counted.
  slot.mark.store(Mark(index, kQueued), std::memory_order_release);
  staged_ = index + 1;
  return true;
}

void ScanAhead::PublishHints() {
  if (!Running() || staged_ == hinted_.load(std::memory_order_relaxed)) return;
  // Sequentially consistent with the load of sleepers_ in WakeOneIf after
  // it, as a sleeper's count is with its look for work (SleepUntilWork).
  hinted_.store(staged_);
  WakeOneIf(staged_ - claimed_.load(), kWakeBatch);
}

ScanAhead::Taken ScanAhead::Take(std::string_view dosName, ScanRecord& record) {
  // A name staged is taken only once the workers could see it.
  PublishHints();
  if (!Running() || taken_ == hinted_.load(std::memory_order_relaxed)) return Taken::kRunScans;
  std::uint64_t index = taken_;
  Slot& slot = slots_[index % kWindow];
  // Not the next hinted name: its hint was dropped, and the slot waits for
  // the name it holds.
  if (dosName != std::string_view(slot.name, slot.nameLength)) return Taken::kRunScans;
  std::uint64_t mark = Mark(index, kQueued);
  // No worker has begun it, but one is free to: the run waits for it, and
  // wakes one should they all sleep. The run's own time is what the scan
  // takes; it reads a file only when every worker is reading one.
  if (slot.mark.load() == mark && WorkerIsFree()) {
    WakeOneIf(hinted_.load() - claimed_.load(), 1);
    return Taken::kBusy;
  }
  // The run scans it itself rather than wait, and no worker claims it
  // after.
  if (TakeBackForTheRun(slot, index, mark)) {
    ++taken_;
    return Taken::kRunScans;
  }
  if (mark == Mark(index, kScanning)) return Taken::kBusy;
  bool fScanned = mark == Mark(index, kScanned);
  if (fScanned) {
    record.lines = slot.record.lines;
    record.endState = slot.record.endState;
    record.size = slot.record.size;
    record.folder = slot.record.folder;
    std::memcpy(record.bytes, slot.record.bytes, slot.record.size);
  }
  ++taken_;
  return fScanned ? Taken::kScanned : Taken::kRunScans;
}

const ScanRecord* ScanAhead::ScannedNext() const {
  std::uint64_t index = taken_;
  if (!Running() || index >= hinted_.load(std::memory_order_relaxed)) return nullptr;
  const Slot& slot = slots_[index % kWindow];
  return slot.mark.load(std::memory_order_acquire) == Mark(index, kScanned) ? &slot.record
                                                                            : nullptr;
}

void ScanAhead::LeaveOneBehindToTheRun() {
  std::uint64_t index = taken_ + 1;
  if (!Running() || index >= hinted_.load(std::memory_order_relaxed) || WorkerIsFree()) return;
  // Taken back from the workers as Take takes a slot no worker has begun.
  std::uint64_t mark = 0;
  TakeBackForTheRun(slots_[index % kWindow], index, mark);
}

bool ScanAhead::TakeBackForTheRun(Slot& slot, std::uint64_t index, std::uint64_t& mark) {
  mark = Mark(index, kQueued);
  if (!slot.mark.compare_exchange_strong(mark, Mark(index, kRunScans))) return false;
  // No worker claims it after: the claims move past it.
  std::uint64_t claimed = claimed_.load();
  while (claimed <= index && !claimed_.compare_exchange_weak(claimed, index + 1)) {
  }
  return true;
}

bool ScanAhead::SpinWhileNextPending() {
  std::uint64_t index = taken_;
  if (!Running() || index == hinted_.load(std::memory_order_relaxed)) return true;
  const Slot& slot = slots_[index % kWindow];
  return SpinFor([&] { return !Pending(slot.mark.load(std::memory_order_acquire), index); });
}

void ScanAhead::Await() {
  std::uint64_t index = taken_;
  if (!Running() || index == hinted_.load(std::memory_order_relaxed)) return;
  const Slot& slot = slots_[index % kWindow];
  std::unique_lock<std::mutex> hold(awaitLock_);
  // Sequentially consistent with ScanSlot's store of the mark and its load
  // of awaited_ after it; the lock makes its wake-up wait until this thread
  // sleeps.
  awaited_.store(index + 1);
  awaitDone_.wait_for(hold, kAwaitLongest, [&] { return !Pending(slot.mark.load(), index); });
  awaited_.store(0);
}

bool TakeScanned(Context& context, ScanAhead& ahead, std::string_view dosName, ScanRecord& record) {
  for (;;) {
    switch (ahead.Take(dosName, record)) {
      case ScanAhead::Taken::kScanned: return true;
      case ScanAhead::Taken::kRunScans: return false;
      case ScanAhead::Taken::kBusy: break;
    }
    // Most waits end within a spin; a longer one, which a slow file may
    // make, sends out what is gathered first. While every worker reads,
    // the file behind is left to the run's own open, made in its turn, so
    // that the run reads beside the workers; it reads nothing while it
    // waits, since that file too may be slow, and the run's thread is the
    // one a break must reach.
    ahead.LeaveOneBehindToTheRun();
    if (ahead.SpinWhileNextPending()) continue;
    FlushConsole(context);
    ahead.Await();
  }
}

}  // namespace talypack
