// Files scanned ahead of the run by worker threads. The run hints each file
// it will scan, in the order it will scan them; a worker takes the next
// hinted name, reads it whole through the machine (where it is named, else
// in the unit folders, as the run would open it) and scans it into the
// record of the name's slot. The run then takes the records in the order of
// the hints: its console is byte for byte in order, so the records are
// taken in hint order, never as they are made.
//
// The hand-off is a ring of kWindow slots, each marked with the sequence
// number of the hint it holds and its state. A worker claims the next hint
// with a compare-and-swap and then its slot with another. The run waits for
// a file a worker is scanning or is free to scan, and reads a file itself,
// through its own open, only when every worker was reading as it came to
// it or waited for the one before (it never waits for a file no one
// reads); it reads nothing while it waits. Both spin briefly before they sleep; a sleeping worker
// is woken only when several hints wait or the run waits for one, and a woken worker wakes the next
// while work remains, so a file costs no wake-up of its own.
//
// Bounded: the slots and the buffers are the workers' memory, had from the
// machine with them, and the machine may end them and take it back at any
// of its calls on the run's thread (it does when the run needs memory):
// everything hinted is then the run's again. A file larger than a buffer is
// read in pieces through it, where the machine reads files so, else left to
// the run. A file changed between its scan and its turn reads as it
// was when scanned: a race the user cannot tell from a change just before
// the run. Only plain files read whole without error are scanned ahead:
// everything else is left to the run's own open, which then meets it
// exactly as without the workers.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "base/context.h"
#include "platform/dos.h"
#include "scan/recorded_scan.h"

namespace talypack {

class ScanAhead final : public dos::WorkerTask {
 public:
  static constexpr std::size_t kWindow = 512;
  static constexpr std::size_t kBufferBytes = 1024 * 1024;
  // A sleeping worker is woken once this many hints wait unclaimed; for
  // fewer, when the run comes to one of them.
  static constexpr std::uint64_t kWakeBatch = 8;

  explicit ScanAhead(dos::Machine& machine) : machine_(machine) {}
  ~ScanAhead();
  ScanAhead(const ScanAhead&) = delete;
  ScanAhead& operator=(const ScanAhead&) = delete;

  // Has the machine start the workers, once; a name not found where it is
  // named is looked for in the unit folders, which outlive the workers.
  void Start(const std::vector<std::string>& unitFolders);
  // The DOS name will be scanned soon, after those hinted before it. No
  // while the window is full: the name is to be hinted again later.
  bool Hint(std::string_view dosName);
  // The same, seen by the workers only at the next PublishHints: the names
  // a record brought are published at once, with one decision to wake a
  // worker.
  bool HintLater(std::string_view dosName);
  void PublishHints();

  enum class Taken : std::uint8_t { kScanned, kRunScans, kBusy };
  // The record of the name when it is the next hinted one and was scanned
  // (kScanned); kRunScans when the run is to open and scan it itself; kBusy
  // while a worker is still at it or free to begin it: then
  // SpinWhileNextPending, or Await, and ask again. Each hinted name is to
  // be asked for once, in the order of the hints; another name takes
  // nothing.
  Taken Take(std::string_view dosName, ScanRecord& record);
  // The record of the file after the one taken last, when a worker has
  // scanned it already; null otherwise. It stays as it is until taken.
  const ScanRecord* ScannedNext() const;
  // Spins briefly while the next file is still to be scanned or being
  // scanned; no when it still is after the spin.
  bool SpinWhileNextPending();
  // While the next file is being scanned and every worker reads: the one
  // behind it, when no worker has begun it, is left to the run, which opens
  // and scans it itself in its turn (Take gives kRunScans).
  void LeaveOneBehindToTheRun();
  // Sleeps a while, at most until the next file is scanned.
  void Await();

  // Yes while workers run and the slots are there.
  bool Running() const { return workers_ > 0; }
  // Ends the workers and gives back their memory. Later hints are dropped.
  void Stop();

  // The workers' side, called by the machine.
  std::size_t MemoryFor(int workers) const override;
  void Begin(void* memory, int workers) override;
  void Serve(int worker) override;
  void Quit() override;

 private:
  struct Slot;

  char* BufferOf(int worker) const;
  bool TryClaim(std::uint64_t& index);
  bool WorkWaits() const;
  // Yes while a worker is not reading a file: it takes the next hinted one
  // soon, once woken if it sleeps.
  bool WorkerIsFree() const;
  // Yes while the slot's hint is still to be scanned or being scanned.
  static bool Pending(std::uint64_t mark, std::uint64_t index);
  // Marks the slot's hint, when no worker has begun it, as the run's to
  // scan; no, with the mark it has, when a worker has.
  bool TakeBackForTheRun(Slot& slot, std::uint64_t index, std::uint64_t& mark);
  void ScanSlot(char* buffer, std::uint64_t index);
  bool ReadAndScan(char* buffer, Slot& slot);
  void SleepUntilWork();
  void WakeOneIf(std::uint64_t waiting, std::uint64_t atLeast);

  dos::Machine& machine_;
  const std::vector<std::string>* unitFolders_ = nullptr;
  bool fStarted_ = false;
  // What the run knows of the workers: as many as run (0 once they are
  // ended), and where the memory laid out for them lies.
  int workers_ = 0;
  Slot* slots_ = nullptr;
  char* buffers_ = nullptr;  // one per worker

  // Hints published, claimed by a worker or the run, and taken, counted from
  // 0: taken <= claimed, and hinted - taken <= kWindow. The run alone writes
  // hinted and reads taken. Each on a cache line of its own: the workers
  // write claimed at every file, the run hinted at every record, and the
  // run's own counters would otherwise be fetched again after each.
  static constexpr std::size_t kCacheLine = 64;
  alignas(kCacheLine) std::atomic<std::uint64_t> hinted_{0};
  alignas(kCacheLine) std::atomic<std::uint64_t> claimed_{0};
  alignas(kCacheLine) std::uint64_t taken_ = 0;
  std::uint64_t staged_ = 0;  // hinted, published or not: hinted <= staged
  alignas(kCacheLine) std::atomic<bool> fQuitting_{false};
  // The workers sleep on workAwake_; every wake-up changes workSignal_,
  // under sleepLock_. A condition, not std::atomic::wait: where the C++
  // library has no futex to wait on (mingw-w64's, for Windows), its wait
  // could miss a notify, and a worker slept on through Quit.
  std::mutex sleepLock_;
  std::condition_variable workAwake_;
  std::uint32_t workSignal_ = 0;
  std::atomic<int> sleepers_{0};
  std::atomic<bool> fWakeUnderWay_{false};
  // Workers between their claim of a hint and its last mark.
  alignas(kCacheLine) std::atomic<int> scanning_{0};
  // The hint the run waits for, plus one; 0 while it does not wait. The
  // run's sleep is timed, so it uses a condition of its own.
  alignas(kCacheLine) std::atomic<std::uint64_t> awaited_{0};
  std::mutex awaitLock_;
  std::condition_variable awaitDone_;
};

// The record of the next hinted name, as Take gives it, waiting while a
// worker scans it: before the run waits longer than a brief spin, what it
// gathered of the console goes out (a worker's file may be slow), and each
// wait is short, so that a break, handled at the machine's next call, ends
// it. No when the run is to scan the file itself.
bool TakeScanned(Context& context, ScanAhead& ahead, std::string_view dosName, ScanRecord& record);

}  // namespace talypack
