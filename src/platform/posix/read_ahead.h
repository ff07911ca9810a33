// Files read ahead of the run by a pool of reader threads. The run names
// each file it will open, in the order it will open them; a reader finds the
// file (the case-insensitive lookup), reads it whole into memory and closes
// it, and the run then takes its bytes from memory instead of the disk.
//
// Bounded: at most kWindow files, and kByteBudget bytes of theirs, are held
// read but not taken; a larger file is left to the run. A file changed
// between its read-ahead and its turn reads as it was when read ahead: a race
// the user cannot tell from a change just before the run.
//
// Only plain files found without error are read ahead. Everything else
// (a missing file, one that may not be read, a FIFO or a device, a read
// error, no memory for the bytes) is left to the run's own open, which then
// meets it exactly as without the readers.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/posix/directory_cache.h"

namespace dos::posix {

// The bytes of one file read ahead.
struct ReadBytes {
  std::unique_ptr<char[]> bytes;
  std::size_t size = 0;
};

class ReadAhead {
 public:
  static constexpr std::size_t kWindow = 1024;
  static constexpr std::size_t kByteBudget = 4 * 1024 * 1024;
  static constexpr int kMostReaders = 4;

  // The number of readers for this process: none on one core, else one
  // fewer than the cores it may run on, at most kMostReaders.
  static int ReadersForThisProcess();

  // The readers start with the first hint; they look names up in the
  // machine's cache.
  ReadAhead(DirectoryCache& listings, int readers);
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // The DOS name will be opened soon, after those hinted before it.
  void Hint(std::string_view dosName);
  // The file read ahead for the name, waiting for its reader when it is
  // being read; false when it is to be opened as usual. Hinted names before
  // it that were never taken are dropped.
  bool Take(std::string_view dosName, ReadBytes& file);
  // Ends the readers and drops what they hold, for a child run or the end.
  void Stop();

 private:
  enum class State : std::uint8_t { kQueued, kReading, kRead, kLeft };
  struct Entry {
    std::string name;
    State state = State::kQueued;
    ReadBytes file;
  };

  void Serve();
  void Start();
  // The entry a reader may read now, or nullptr.
  Entry* NextToRead();
  void WaitWhileRead(std::unique_lock<std::mutex>& hold, const Entry& entry);
  // Takes the front entry out of the window.
  void PopFront();

  DirectoryCache& listings_;
  int readerCount_;
  std::vector<std::thread> readers_;
  std::mutex lock_;
  std::condition_variable work_;  // the readers wait here for a file to read
  std::condition_variable done_;  // the run waits here for a file being read
  bool fRunWaiting_ = false;
  // The window or the budget was full: the readers rest until half of it
  // is taken, then refill it together, rather than wake for every file.
  bool fFull_ = false;
  std::deque<Entry> entries_;  // hinted and not yet taken, in order
  std::size_t readFrom_ = 0;   // entries_ before this index are read or being read
  std::size_t bytesHeld_ = 0;  // bytes of the entries read and not yet taken
  bool fStopping_ = false;
};

}  // namespace dos::posix
