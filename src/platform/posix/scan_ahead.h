// Files scanned ahead of the run by worker threads. The run hints each file
// it will scan, in the order it will scan them; a worker takes the next
// hinted name, opens it as the run's open would, reads it whole into a
// buffer of its own and scans it with the core's scanner into the record of
// the name's slot. The run then takes the records in the order of the hints.
//
// The hand-off is a ring of kWindow slots, each marked with the sequence
// number of the hint it holds and its state. A worker claims the next hint
// with a compare-and-swap and then its slot with another; the run takes a
// slot that no worker has begun for itself (it never waits for a file no one
// reads), and waits only for one being scanned. Both spin briefly before
// they sleep; a sleeping worker is woken only when several hints wait, and
// a woken worker wakes the next while work remains, so a file costs no
// wake-up of its own.
//
// Bounded: the slots and the workers' buffers are had once, at the start,
// in one block, and the workers' stacks are small; without the memory there
// are fewer workers or none, and Stop gives all of it back. A file larger
// than a buffer is left to the run, counted by its size before it is read.
// A file changed between its scan and its turn reads as it was when
// scanned: a race the user cannot tell from a change just before the run.
// Only plain files read whole without error are scanned ahead: everything
// else is left to the run's own open, which then meets it exactly as
// without the workers.
#pragma once

#include <pthread.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "platform/dos.h"
#include "platform/posix/directory_cache.h"

namespace dos::posix {

class ScanAhead {
 public:
  static constexpr std::size_t kWindow = 512;
  static constexpr std::size_t kBufferBytes = 1024 * 1024;
  static constexpr int kMostWorkers = 4;

  // The number of workers for this process: none on one core, else one
  // fewer than the cores it may run on, at most kMostWorkers.
  static int WorkersForThisProcess();

  // The workers look names up in the machine's cache.
  ScanAhead(DirectoryCache& listings, int workers);
  ~ScanAhead();
  ScanAhead(const ScanAhead&) = delete;
  ScanAhead& operator=(const ScanAhead&) = delete;

  // Starts the workers with the scanner; one of them first lists the
  // current directory, while the run reads its main source.
  void Start(FileScanner scanner);
  // The DOS name will be scanned soon, after those hinted before it. No
  // while the window is full: the name is to be hinted again later.
  bool Hint(std::string_view dosName);

  enum class Taken : std::uint8_t { kScanned, kLeft, kBusy };
  // The record of the name when it is the next hinted one and was scanned
  // (kScanned); kLeft when the run is to open it itself; kBusy while a
  // worker is still at it: then HelpOrSpin, or Await, and ask again.
  Taken Take(std::string_view dosName, ScanRecord& record);
  // While the next file is being scanned: scans one hinted file that no
  // worker has begun, on the run's thread, or else spins briefly. No when
  // the next file is still being scanned after the spin.
  bool HelpOrSpin();
  // Sleeps a while, at most until the next file is scanned. A break that
  // reaches the run's thread ends it early.
  void Await();

  // Yes while the workers hold memory that Stop would give back.
  bool Running() const { return block_ != nullptr; }
  // Yes once a worker found no memory on the heap: then the run stops them.
  bool Starved() const { return fStarved_.load(); }
  // Ends the workers and gives back their memory, for a child run, for
  // memory the run needs, or the end. Later hints are dropped.
  void Stop();

 private:
  struct Slot;
  struct Worker;
  static void* Serve(void* worker);

  std::size_t BlockBytes(int workers) const;
  void ServeFrom(Worker& worker);
  bool TryClaim(std::uint64_t& index);
  bool WorkWaits() const;
  void ScanSlot(Worker& worker, std::uint64_t index);
  void SleepUntilWork();
  void WakeOneIf(std::uint64_t waiting, std::uint64_t atLeast);
  void ConsumeFront();

  DirectoryCache& listings_;
  int plannedWorkers_;
  int workerCount_ = 0;
  FileScanner scanner_ = nullptr;
  void* block_ = nullptr;
  std::size_t blockBytes_ = 0;
  Slot* slots_ = nullptr;
  Worker* workers_ = nullptr;
  Worker* runWorker_ = nullptr;  // what the run scans ahead with
  bool fStopped_ = false;

  // Hints made, claimed by a worker or the run, and taken, counted from 0:
  // taken <= claimed, and hinted - taken <= kWindow. The run alone writes
  // hinted and taken.
  std::atomic<std::uint64_t> hinted_{0};
  std::atomic<std::uint64_t> claimed_{0};
  std::atomic<std::uint64_t> taken_{0};
  std::atomic<bool> fStopping_{false};
  std::atomic<bool> fStarved_{false};
  // Futex words: the workers sleep on workSignal_, the run on doneSignal_.
  std::atomic<std::uint32_t> workSignal_{0};
  std::atomic<std::uint32_t> doneSignal_{0};
  std::atomic<int> sleepers_{0};
  std::atomic<bool> fWakeUnderWay_{false};
  // The hint the run waits for, plus one; 0 while it does not wait.
  std::atomic<std::uint64_t> awaited_{0};
};

}  // namespace dos::posix
