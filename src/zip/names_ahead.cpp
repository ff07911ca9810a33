#include "zip/names_ahead.h"

#include <algorithm>
#include <new>

#include "platform/dos_rules.h"
#include "zip/entry_names.h"
#include "zip/name_encoding.h"

namespace talyzip {

void LookAt(const std::string& hostPath, bool fPaths, EntryLook& look) {
  look = EntryLook();
  look.fPresent = host::Status(hostPath, look.status, false);
  if (!look.fPresent) return;
  look.fDirectoryItself = look.status.kind == host::Kind::kDirectory;
  if (look.status.kind == host::Kind::kLink && !host::Status(hostPath, look.status)) {
    look.fLinkToNothing = true;
    return;
  }
  if (look.status.kind != host::Kind::kFile) return;
  look.entryName = EntryName(host::NamesOnDisk(hostPath), fPaths);
  look.fUtf8 = LooksLikeUtf8(look.entryName);
  if (!look.fUtf8) look.asRead = NameAsRead(look.entryName);
}

namespace {

void LookUpName(host::Listings& listings, const std::string& name, bool fPaths, NameLook& look) {
  look.error = host::MatchEntries(listings, name, look.matches);
  look.entries.resize(look.error == dos::kOk ? look.matches.size() : 0);
  for (std::size_t i = 0; i < look.entries.size(); ++i) {
    LookAt(look.matches[i].hostPath, fPaths, look.entries[i]);
  }
}

}  // namespace

NamesAhead::NamesAhead(const std::vector<std::string>& names, host::Listings& listings, bool fPaths)
    : names_(names),
      listings_(listings),
      fPaths_(fPaths),
      runCount_((names.size() + kRunNames - 1) / kRunNames),
      looks_(std::min(runCount_, kRingRuns) * kRunNames),
      slots_(std::min(runCount_, kRingRuns), Slot::kInHand) {
  // The walk takes runs too, so a single run needs no worker.
  const unsigned wanted = static_cast<unsigned>(
      std::min<std::size_t>(host::UsableProcessors() - 1, runCount_ > 0 ? runCount_ - 1 : 0));
  if (wanted > 0) workers_.Start(wanted, [this] { Work(); });
}

NamesAhead::~NamesAhead() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    fStopping_ = true;
  }
  roomCv_.notify_all();
  workers_.JoinAll();
}

std::vector<NameLook>::iterator NamesAhead::FirstOf(std::size_t run) {
  return looks_.begin() + static_cast<std::ptrdiff_t>(run % kRingRuns * kRunNames);
}

bool NamesAhead::LookUpRun(std::size_t run) {
  const std::size_t first = run * kRunNames;
  const std::size_t end = std::min(names_.size(), first + kRunNames);
  auto look = FirstOf(run);
  try {
    for (std::size_t i = first; i < end; ++i, ++look) {
      look->fLooked = !dos::HasWildcard(dos::LastPart(names_[i]));
      if (look->fLooked) LookUpName(listings_, names_[i], fPaths_, *look);
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void NamesAhead::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  while (!fStopping_ && nextRun_ < runCount_) {
    // A worker that finds the ring full sleeps until half of it is free:
    // then the walk, which frees a slot at a time, wakes one worker for
    // many runs, and each worker woken wakes the next while there is room,
    // so that the walk pays for one wake-up, not for every worker's.
    if (FreeSlots() == 0) {
      fRoomOpen_ = false;
      ++waitingForRoom_;
      roomCv_.wait(lock);
      --waitingForRoom_;
      continue;
    }
    // The slot is this worker's alone from here until it is marked: the
    // walk reads a slot only once it is done, and lets go of it before a
    // run kRingRuns further on may take it.
    const std::size_t run = nextRun_++;
    slots_[run % kRingRuns] = Slot::kInHand;
    const bool fWakeNext = waitingForRoom_ > 0 && FreeSlots() > 0;
    lock.unlock();
    if (fWakeNext) roomCv_.notify_one();
    const bool fDone = LookUpRun(run);
    lock.lock();
    slots_[run % kRingRuns] = fDone ? Slot::kDone : Slot::kFailed;
    if (fWalkWaiting_) doneCv_.notify_one();
    // Out of memory: the walk looks up this run itself; this worker ends,
    // the others go on while they can.
    if (!fDone) return;
  }
}

NameLook* NamesAhead::Take(std::size_t index) {
  const std::size_t run = index / kRunNames;
  if (index % kRunNames == 0) {
    bool fMine = false;
    bool fWakeWorker = false;
    {
      std::unique_lock<std::mutex> lock(mutex_);
      walkedRuns_ = run;  // the run before is done with
      if (waitingForRoom_ > 0 && !fRoomOpen_ && FreeSlots() == kRingRuns / 2) {
        fRoomOpen_ = true;
        fWakeWorker = true;
      }
      if (nextRun_ == run) {
        ++nextRun_;
        fMine = true;
      } else {
        fWalkWaiting_ = true;
        doneCv_.wait(lock, [&] { return slots_[run % kRingRuns] != Slot::kInHand; });
        fWalkWaiting_ = false;
        fMine = slots_[run % kRingRuns] == Slot::kFailed;
      }
    }
    if (fWakeWorker) roomCv_.notify_one();
    // A bad_alloc here leaves the walk as it would leave it without workers.
    if (fMine && !LookUpRun(run)) throw std::bad_alloc();
  }
  NameLook& look = *(FirstOf(run) + static_cast<std::ptrdiff_t>(index % kRunNames));
  return look.fLooked ? &look : nullptr;
}

}  // namespace talyzip
