#include "platform/posix/posix_machine.h"

#include <dirent.h>
#include <fcntl.h>
#include <malloc.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <new>

#include "platform/dos_rules.h"
#include "platform/posix/child_run.h"
#include "platform/posix/command_tail.h"
#include "platform/posix/dos_names.h"
#include "platform/posix/environment_view.h"
#include "platform/posix/host_errors.h"
#include "platform/posix/readable_file.h"

extern char** environ;

namespace dos::posix {

namespace {

constexpr int kConsole = 1;
constexpr int kStandardError = 2;

bool WouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK; }

}  // namespace

PosixMachine::PosixMachine(int argc, char** argv)
    : programName_(argc > 0 ? argv[0] : ""),
      params_(SplitCommandTail(CommandTail(argc, argv))),
      fParamsCarried_(ArchiverPartCarried(argc, argv)),
      fGatherConsole_(isatty(kConsole) == 0),
      fStandardErrorOpen_(fcntl(kStandardError, F_GETFD) != -1) {}

int PosixMachine::ParamCount() const { return static_cast<int>(params_.size()); }

std::string PosixMachine::ParamStr(int index) const {
  if (index == 0) return programName_;
  if (index < 0 || index > ParamCount()) return "";
  return params_[static_cast<std::size_t>(index - 1)];
}

bool PosixMachine::ParamsCarried() const { return fParamsCarried_; }

void PosixMachine::PollBreak() {
  if (breakHandler_ == nullptr || !SignalState::TakeBreak()) return;
  fBreakCame_ = true;
  breakHandler_(breakData_);
}

void PosixMachine::PollBreakInConsoleWait() {
  PollBreak();
  // With no handler to take it the break waits, but it ends the wait.
  if (SignalState::BreakPending()) fBreakCame_ = true;
}

bool PosixMachine::TakesAtOnce(int fd) {
  struct pollfd console = {fd, POLLOUT, 0};
  return poll(&console, 1, 0) == 1 && (console.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0 &&
         (console.revents & POLLOUT) != 0;
}

Error PosixMachine::WriteAll(int fd, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  return WriteFrom(fd, bytes, size, done);
}

Error PosixMachine::WriteFrom(int fd, const char* bytes, std::size_t size, std::size_t& done) {
  // Standard error is a console too: nobody may read it either.
  const bool fConsole = fd == kConsole || fd == kStandardError;
  while (done < size) {
    // A signal during a write that has moved some bytes ends it early
    // without EINTR: a break is looked for before every write.
    if (fConsole) PollBreakInConsoleWait();
    std::size_t piece = size - done;
    if (fConsole && fBreakCame_) {
      // The run ends on the break whatever the console does: it gets what
      // it takes at once, and the rest is dropped, not waited for. A pipe
      // that polls writable takes PIPE_BUF bytes without a wait.
      if (!TakesAtOnce(fd)) {
        done = size;
        return kOk;
      }
      piece = std::min<std::size_t>(piece, PIPE_BUF);
    }
    ssize_t written = write(fd, bytes + done, piece);
    if (written < 0 && errno == EINTR) {
      if (fConsole) {
        PollBreakInConsoleWait();
      } else {
        PollBreak();
      }
      continue;
    }
    if (written < 0 && WouldBlock(errno)) {
      if (!(fConsole && fBreakCame_)) AwaitReady(fd, POLLOUT);
      continue;
    }
    if (written < 0 && fConsole && fBreakCame_) {
      done = size;
      return kOk;
    }
    if (written < 0) return WriteError(errno);
    if (written == 0) return kWriteIncomplete;
    done += static_cast<std::size_t>(written);
  }
  return kOk;
}

void PosixMachine::AwaitReady(int fd, short events) {
  struct pollfd waiting = {fd, events, 0};
  // An error or a hang-up shows at the next read or write.
  while (poll(&waiting, 1, -1) < 0 && errno == EINTR) {
    if (fd != kConsole && fd != kStandardError) {
      PollBreak();
      continue;
    }
    PollBreakInConsoleWait();
    if (fBreakCame_) return;
  }
}

Error PosixMachine::WriteConsole(std::string_view bytes) {
  PollBreak();
  if (consoleError_ != kOk) return FlushConsole();
  if (!fGatherConsole_) return WriteAll(kConsole, bytes.data(), bytes.size());
  auto now = std::chrono::steady_clock::now();
  if (batch_.empty()) batchSince_ = now;
  try {
    batch_.append(bytes);
  } catch (const std::bad_alloc&) {
    if (Error error = FlushConsole(); error != kOk) return error;
    return WriteAll(kConsole, bytes.data(), bytes.size());
  }
  if (batch_.size() >= kBatchBytes || now - batchSince_ >= kBatchAge) return FlushConsole();
  return kOk;
}

Error PosixMachine::FlushConsole() {
  if (consoleError_ == kOk) consoleError_ = WriteBatch();
  fConsoleErrorTold_ = consoleError_ != kOk;
  return consoleError_;
}

Error PosixMachine::WriteBatch() {
  Error error = WriteFrom(kConsole, batch_.data(), batch_.size(), batchWritten_);
  batch_.clear();
  batchWritten_ = 0;
  return error;
}

void PosixMachine::WriteStandardError(std::string_view bytes) {
  PollBreak();
  // Closed when the run started, descriptor 2 may since be a file the run
  // opened: the list file, say, which must not take the hints.
  if (!fStandardErrorOpen_) return;
  FlushBeforeWaiting();
  static_cast<void>(WriteAll(kStandardError, bytes.data(), bytes.size()));
}

void PosixMachine::FlushBeforeWaiting() {
  if (consoleError_ == kOk && !batch_.empty()) consoleError_ = WriteBatch();
}

Error PosixMachine::OpenForRead(std::string_view name, Handle& handle) {
  PollBreak();
  ReadableFile opened;
  Error error = kOk;
  try {
    error = OpenReadable(listings_, name, ReadableKinds::kAny, opened);
  } catch (const std::bad_alloc&) {
    // The workers' memory is the first to go when the run needs it.
    if (!scanAhead_.Running()) throw;
    scanAhead_.Stop();
    error = OpenReadable(listings_, name, ReadableKinds::kAny, opened);
  }
  if (error != kOk) return error;
  try {
    readDescriptors_.push_back({opened.fd, opened.fPlain, false});
  } catch (const std::bad_alloc&) {
    close(opened.fd);
    return kNotEnoughMemory;
  }
  handle = opened.fd;
  return kOk;
}

PosixMachine::ReadDescriptor* PosixMachine::ReadDescriptorOf(Handle handle) {
  for (ReadDescriptor& descriptor : readDescriptors_) {
    if (descriptor.handle == handle) return &descriptor;
  }
  return nullptr;
}

Error PosixMachine::CreateForWrite(std::string_view name, Handle& handle) {
  PollBreak();
  std::string hostPath = HostPath(listings_, name);
  int fd = -1;
  bool existed = false;
  if (Error error = holds_.Create(hostPath, fd, existed); error != kOk) return error;
  if (!existed) NoteCreated(listings_, hostPath);
  handle = fd;
  return kOk;
}

Error PosixMachine::ReadFile(Handle handle, char* buffer, std::size_t size, std::size_t& got) {
  PollBreak();
  got = 0;
  ReadDescriptor* descriptor = ReadDescriptorOf(handle);
  if (descriptor != nullptr && descriptor->fAtEnd) return kOk;
  // A FIFO may keep the run waiting; a plain file never does.
  if (descriptor == nullptr || !descriptor->fPlain) FlushBeforeWaiting();
  while (true) {
    ssize_t count = read(handle, buffer, size);
    if (count >= 0) {
      got = static_cast<std::size_t>(count);
      // Whatever a plain file holds, a read gives all of it up to the size
      // asked for: less is its end, and no read is needed to learn that.
      if (descriptor != nullptr && descriptor->fPlain && got < size) descriptor->fAtEnd = true;
      return kOk;
    }
    if (WouldBlock(errno)) {
      AwaitReady(handle, POLLIN);
      continue;
    }
    if (errno != EINTR) return ReadError(errno);
    PollBreak();
  }
}

Error PosixMachine::WriteFile(Handle handle, const char* bytes, std::size_t size) {
  PollBreak();
  return WriteAll(handle, bytes, size);
}

Error PosixMachine::CloseFile(Handle handle) {
  PollBreak();
  if (ReadDescriptor* descriptor = ReadDescriptorOf(handle)) {
    readDescriptors_.erase(readDescriptors_.begin() + (descriptor - readDescriptors_.data()));
  }
  // Linux releases the descriptor even when close reports EINTR.
  if (close(handle) != 0 && errno != EINTR) return WriteError(errno);
  return kOk;
}

bool PosixMachine::HintReadSoon(std::string_view name) { return scanAhead_.Hint(name); }

void PosixMachine::ScanAheadWith(FileScanner scanner) {
  if (scanner == nullptr) {
    scanAhead_.Stop();
  } else {
    scanAhead_.Start(scanner);
  }
}

bool PosixMachine::TakeScanned(std::string_view name, ScanRecord& record) {
  PollBreak();
  // A worker that found no memory: all of theirs goes back to the run.
  if (scanAhead_.Starved()) scanAhead_.Stop();
  for (;;) {
    switch (scanAhead_.Take(name, record)) {
      case ScanAhead::Taken::kScanned: return true;
      case ScanAhead::Taken::kLeft: return false;
      case ScanAhead::Taken::kBusy: break;
    }
    // A worker still reads the file. The run may sleep on it, or read a
    // file behind it that may be slow: what is gathered goes out first, and
    // a break ends the wait.
    FlushBeforeWaiting();
    if (!scanAhead_.HelpOrSpin()) scanAhead_.Await();
    PollBreak();
  }
}

Error PosixMachine::EraseFile(std::string_view name) {
  PollBreak();
  std::string hostPath = HostPath(listings_, name);
  struct stat info;
  if (lstat(hostPath.c_str(), &info) != 0) return NameError(errno, hostPath);
  if (S_ISDIR(info.st_mode) || IsReadOnlyFile(info)) return kAccessDenied;
  if (unlink(hostPath.c_str()) != 0) return NameError(errno, hostPath);
  holds_.Release(info.st_dev, info.st_ino);
  NoteErased(listings_, hostPath);
  return kOk;
}

bool PosixMachine::IsSameFile(std::string_view name, std::string_view other) {
  PollBreak();
  if (NamesNetworkPath(name) || NamesNetworkPath(other)) return false;
  struct stat first;
  struct stat second;
  return stat(HostPath(listings_, name).c_str(), &first) == 0 &&
         stat(HostPath(listings_, other).c_str(), &second) == 0 && first.st_dev == second.st_dev &&
         first.st_ino == second.st_ino;
}

Error PosixMachine::FindFirst(std::string_view name, std::uint8_t, std::string& entryName) {
  PollBreak();
  // The host has no hidden, system or label attributes to filter by: entries
  // of every kind are found, as with the mask the tool uses.
  Error error = NoEntryError(listings_, name);
  std::vector<DirectoryMatch> matches;
  if (error == kOk) error = MatchEntries(listings_, name, matches);
  // DOS answers a search that finds nothing with 18, for a plain name too.
  if (error == kFileNotFound) return kNoMoreFiles;
  if (error != kOk) return error;
  // A name that leads to a character or block device finds nothing, as it
  // opens as nothing: a device is never read as a source, nor listed.
  struct stat info;
  if (!HasWildcard(name) && stat(matches.front().hostPath.c_str(), &info) == 0 &&
      (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))) {
    return kNoMoreFiles;
  }
  entryName = matches.front().dosName;
  return kOk;
}

Error PosixMachine::ListDirectory(std::string_view directory, std::size_t limit,
                                  std::vector<ListedEntry>& entries) {
  PollBreak();
  FlushBeforeWaiting();
  entries.clear();
  if (NamesNetworkPath(directory)) return kPathNotFound;
  std::string hostPath = CutAtNul(directory).empty() ? "." : HostPath(listings_, directory);
  // A directory the name lookup has read already is not read a second time.
  auto take = [&entries](const std::string& name, bool fDirectory) {
    entries.push_back({UpperName(name), fDirectory});
  };
  if (listings_.ListedWithKinds(hostPath, limit, take)) return kOk;
  // Read once, into the listing the name lookup keeps, so that opening a
  // file found there later reads the directory no second time.
  listings_.FindFolded(hostPath, "");
  if (listings_.ListedWithKinds(hostPath, limit, take)) return kOk;
  DIR* listing = opendir(hostPath.c_str());
  if (listing == nullptr) {
    // A directory that is missing, or a file where it should be, is a path
    // not found, as DOS says of a search in it.
    Error error = NameError(errno, hostPath);
    return error == kFileNotFound ? kPathNotFound : error;
  }
  while (entries.size() < limit) {
    const dirent* entry = readdir(listing);
    if (entry == nullptr) break;
    std::string_view name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool fDirectory = entry->d_type == DT_DIR;
    // A link or an entry whose kind the file system does not tell is a
    // directory when what it leads to is one.
    struct stat info;
    if ((entry->d_type == DT_LNK || entry->d_type == DT_UNKNOWN) &&
        fstatat(dirfd(listing), entry->d_name, &info, 0) == 0) {
      fDirectory = S_ISDIR(info.st_mode);
    }
    entries.push_back({UpperName(name), fDirectory});
  }
  closedir(listing);
  return kOk;
}

PathCapacities PosixMachine::Capacities() const { return kHostCapacities; }

char PosixMachine::CurrentDrive() {
  PollBreak();
  return 'C';
}

Error PosixMachine::CurrentDirectory(char, std::string& path) {
  PollBreak();
  // Every drive letter maps onto the one host tree.
  char buffer[PATH_MAX];
  if (getcwd(buffer, sizeof buffer) == nullptr) return kPathNotFound;
  std::string_view cwd = buffer;
  while (!cwd.empty() && cwd.front() == '/') cwd.remove_prefix(1);
  path.assign(cwd);
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return kOk;
}

std::vector<std::string> PosixMachine::Environment() {
  PollBreak();
  return DosEnvironment(environ);
}

std::string PosixMachine::CompanionArchiverDirectory() {
  PollBreak();
  // The build tree and the installation both put the program in bin/ and
  // the archiver in libexec/talypack/ beside it.
  char self[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "";
  std::string_view program(self, static_cast<std::size_t>(length));
  std::string_view bin = program.substr(0, program.rfind('/'));
  std::size_t binStart = bin.rfind('/');
  if (binStart == std::string_view::npos || bin.substr(binStart + 1) != "bin") return "";
  std::string directory = std::string(bin.substr(0, binStart)) + "/libexec/talypack";
  struct stat info;
  if (stat((directory + "/PKZIP.EXE").c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return "";
  return directory;
}

Error PosixMachine::Execute(std::string_view program, std::string_view tail, int& exitStatus) {
  PollBreak();
  // The scan is over: no worker may hold a lock or a file while the child
  // is made.
  scanAhead_.Stop();
  FlushBeforeWaiting();
  std::string hostProgram = HostPath(listings_, program);
  // The directory listings of the name lookup can be the largest thing on the
  // heap in a big tree: the child should not find them held while it runs.
  listings_.ForgetAll();
  malloc_trim(0);
  Error error = RunChild(hostProgram, SplitCommandTail(tail), signals_, exitStatus);
  // The child may have changed any directory.
  listings_.ForgetAll();
  return error;
}

void PosixMachine::SwapHandlers() {
  signals_.Swap();
  PollBreak();
}

void PosixMachine::SetBreakHandler(BreakHandler handler, void* data) {
  breakHandler_ = handler;
  breakData_ = data;
}

void* PosixMachine::AllocateBlock(std::size_t bytes) {
  PollBreak();
  if (bytes == 0) return nullptr;
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  // The workers' memory is the first to go when the list needs it: the run
  // then ends as it would without them.
  if (block == MAP_FAILED && scanAhead_.Running()) {
    scanAhead_.Stop();
    block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  }
  if (block == MAP_FAILED) return nullptr;
  blockBytes_ += bytes;
  return block;
}

void PosixMachine::FreeBlock(void* block, std::size_t bytes) {
  if (block == nullptr || munmap(block, bytes) != 0) return;
  blockBytes_ -= bytes;
}

std::size_t PosixMachine::BlockBytes() const { return blockBytes_; }

void PosixMachine::TrimHeap() { malloc_trim(0); }

void PosixMachine::Terminate(std::uint8_t exitCode) {
  FlushBeforeWaiting();
  // A failure no one was told of ends the run as a failed line would have.
  if (consoleError_ != kOk && !fConsoleErrorTold_)
    exitCode = static_cast<std::uint8_t>(consoleError_);
  _exit(exitCode);
}

}  // namespace dos::posix
