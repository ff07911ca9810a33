// What the disk tells of the names to store, looked up on worker threads
// ahead of the collection's walk: a status per file costs a system call,
// and an archive may be given hundreds of thousands of names. The walk
// still takes the names one by one in their order and makes every
// decision and every warning itself; it only finds the lookups done.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "zip/host_files.h"
#include "zip/worker_threads.h"

namespace talyzip {

// One entry that a name found, as the collection judges it.
struct EntryLook {
  bool fPresent = false;          // the entry itself is there (a link to nothing too)
  bool fDirectoryItself = false;  // a directory, not a link to one
  bool fLinkToNothing = false;
  host::FileStatus status;  // of what a link leads to
  // Of a regular file: its entry name, whether that is UTF-8, and when not,
  // the name as readers take it.
  std::string entryName;
  bool fUtf8 = true;
  std::string asRead;
};

// Takes the entry's status (and its target's, for a link) and, for a
// regular file, its entry name.
void LookAt(const std::string& hostPath, bool fPaths, EntryLook& look);

// A name without wildcards, looked up: the entries it matches (one on
// every host) and each one looked at.
struct NameLook {
  bool fLooked = false;         // not for a name with wildcards
  dos::Error error = dos::kOk;  // of the lookup; the entries are there only with kOk
  std::vector<host::DirectoryMatch> matches;
  std::vector<EntryLook> entries;  // beside matches
};

class NamesAhead {
 public:
  // Starts looking up the names on a thread per further processor the
  // process may run on, as many as the host lets start (none for a few
  // names, or when none can start: the walk then looks up each name
  // itself).
  NamesAhead(const std::vector<std::string>& names, host::Listings& listings, bool fPaths);
  ~NamesAhead();  // stops the workers after the names they hold
  NamesAhead(const NamesAhead&) = delete;
  NamesAhead& operator=(const NamesAhead&) = delete;

  // The walk's side, index 0, 1, 2 and on: the look of that name, done by
  // a worker (waited for while it is in hand) or here when none has taken
  // it; nullptr for a name with wildcards, whose matches the walk looks
  // through itself, each as it comes. Valid until the next call, which may
  // hand its memory to a worker; the walk may move from it meanwhile.
  NameLook* Take(std::size_t index);

 private:
  // The names go out in runs of kRunNames; the workers stay within
  // kRingRuns runs of the walk, so that a long list holds few looks at a
  // time. Run r lives in slot r % kRingRuns of the ring.
  static constexpr std::size_t kRunNames = 32;
  static constexpr std::size_t kRingRuns = 128;
  enum class Slot : unsigned char { kInHand, kDone, kFailed };

  void Work();
  // Looks up every name of the run into its slot; false when memory ran out.
  bool LookUpRun(std::size_t run);
  std::vector<NameLook>::iterator FirstOf(std::size_t run);
  // The slots no run holds, that workers may take; under the lock.
  std::size_t FreeSlots() const { return walkedRuns_ + kRingRuns - nextRun_; }

  const std::vector<std::string>& names_;
  host::Listings& listings_;
  const bool fPaths_;
  const std::size_t runCount_;
  std::vector<NameLook> looks_;     // the ring: kRunNames per slot
  std::mutex mutex_;                // guards everything below
  std::condition_variable roomCv_;  // room in the ring, or the workers are to stop
  std::condition_variable doneCv_;  // a run the walk waits for is done or failed
  std::vector<Slot> slots_;
  std::size_t nextRun_ = 0;      // the next run to take, by a worker or the walk
  std::size_t walkedRuns_ = 0;   // runs before this one are the walk's no more
  unsigned waitingForRoom_ = 0;  // workers
  // Since the walk freed half the ring: closed again by a worker that
  // finds it full, so that the walk wakes a worker once per half.
  bool fRoomOpen_ = true;
  bool fWalkWaiting_ = false;
  bool fStopping_ = false;
  host::WorkerThreads workers_;
};

}  // namespace talyzip
