#include "platform/posix/read_ahead.h"

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <exception>
#include <new>

#include "platform/posix/dos_names.h"

namespace dos::posix {

namespace {

// Reads a plain file whole, as the run's open would find it. No for anything
// the run must meet itself (a name that names no entry is not plain either).
bool ReadWhole(DirectoryCache& listings, const std::string& dosName, ReadBytes& file) {
  std::string hostPath = HostPath(listings, dosName);
  // Looked at before it is opened: opening a FIFO, even to close it at once,
  // would let a writer waiting for a reader go on.
  struct stat info;
  if (stat(hostPath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
  if (static_cast<std::size_t>(info.st_size) > ReadAhead::kByteBudget) return false;
  int fd = open(hostPath.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  // One byte more than its size, to see a file that grew.
  std::size_t room = static_cast<std::size_t>(info.st_size) + 1;
  file.bytes.reset(new (std::nothrow) char[room]);
  bool fWhole = file.bytes != nullptr && fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
  file.size = 0;
  while (fWhole) {
    ssize_t got = read(fd, file.bytes.get() + file.size, room - file.size);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      fWhole = got == 0;
      break;
    }
    file.size += static_cast<std::size_t>(got);
    if (file.size == room) fWhole = false;  // it grew: the run reads it itself
  }
  close(fd);
  if (!fWhole) file = ReadBytes();
  return fWhole;
}

}  // namespace

int ReadAhead::ReadersForThisProcess() {
  cpu_set_t cpus;
  int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  return std::clamp(cores - 1, 0, kMostReaders);
}

ReadAhead::ReadAhead(DirectoryCache& listings, int readers)
    : listings_(listings), readerCount_(readers) {}

ReadAhead::~ReadAhead() { Stop(); }

void ReadAhead::Start() {
  // The readers take no signal: a break reaches the run's own thread, where
  // it ends a blocking call early.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  try {
    for (int i = 0; i < readerCount_; ++i) readers_.emplace_back([this] { Serve(); });
  } catch (const std::exception&) {  // no thread, or no memory for one
    // Fewer readers than planned, or none: the run reads the rest itself.
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  if (readers_.empty()) readerCount_ = 0;
}

void ReadAhead::Hint(std::string_view dosName) {
  if (readerCount_ == 0) return;
  bool fWake = false;
  {
    std::lock_guard<std::mutex> hold(lock_);
    if (fStopping_) return;
    try {
      entries_.emplace_back().name = dosName;
    } catch (const std::bad_alloc&) {
      return;  // not read ahead: the run reads it itself
    }
    // Readers resting on a full window wake when half of it is taken.
    fWake = !fFull_;
  }
  if (readers_.empty()) Start();
  if (fWake) work_.notify_one();
}

ReadAhead::Entry* ReadAhead::NextToRead() {
  if (fFull_ || readFrom_ >= entries_.size()) return nullptr;
  if (readFrom_ >= kWindow || bytesHeld_ >= kByteBudget) {
    fFull_ = true;
    return nullptr;
  }
  return &entries_[readFrom_];
}

void ReadAhead::Serve() {
  std::unique_lock<std::mutex> hold(lock_);
  for (;;) {
    work_.wait(hold, [this] { return fStopping_ || NextToRead() != nullptr; });
    if (fStopping_) return;
    // The reference stays good: entries are added at the back, and the run
    // drops none while it is being read.
    Entry& entry = *NextToRead();
    ++readFrom_;
    entry.state = State::kReading;
    std::string name = entry.name;
    hold.unlock();
    ReadBytes file;
    bool fRead = ReadWhole(listings_, name, file);
    hold.lock();
    if (fRead) {
      bytesHeld_ += file.size;
      entry.file = std::move(file);
    }
    entry.state = fRead ? State::kRead : State::kLeft;
    if (fRunWaiting_) done_.notify_one();
  }
}

void ReadAhead::WaitWhileRead(std::unique_lock<std::mutex>& hold, const Entry& entry) {
  fRunWaiting_ = true;
  done_.wait(hold, [&] { return entry.state != State::kReading; });
  fRunWaiting_ = false;
}

void ReadAhead::PopFront() {
  bytesHeld_ -= entries_.front().file.size;
  entries_.pop_front();
  if (readFrom_ > 0) --readFrom_;
  if (fFull_ && readFrom_ <= kWindow / 2 && bytesHeld_ <= kByteBudget / 2) {
    fFull_ = false;
    work_.notify_all();
  }
}

bool ReadAhead::Take(std::string_view dosName, ReadBytes& file) {
  if (readerCount_ == 0) return false;
  std::unique_lock<std::mutex> hold(lock_);
  auto found = std::find_if(entries_.begin(), entries_.end(),
                            [&](const Entry& entry) { return entry.name == dosName; });
  if (found == entries_.end()) return false;
  for (auto before = found - entries_.begin(); before > 0; --before) {
    WaitWhileRead(hold, entries_.front());
    PopFront();
  }
  Entry& entry = entries_.front();
  // Not begun yet: the run reads it itself rather than wait for a reader.
  if (entry.state == State::kQueued) entry.state = State::kLeft;
  WaitWhileRead(hold, entry);
  bool fRead = entry.state == State::kRead;
  if (fRead) {
    file.size = entry.file.size;
    file.bytes = std::move(entry.file.bytes);
  }
  PopFront();  // counts its bytes out of those held
  return fRead;
}

void ReadAhead::Stop() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    fStopping_ = true;
  }
  work_.notify_all();
  for (std::thread& reader : readers_) reader.join();
  readers_.clear();
  entries_.clear();
  readFrom_ = 0;
  bytesHeld_ = 0;
}

}  // namespace dos::posix
