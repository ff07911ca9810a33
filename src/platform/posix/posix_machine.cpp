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
#include "platform/posix/installation.h"
#include "platform/posix/readable_file.h"

extern char** environ;

namespace dos::posix {

namespace {

bool WouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK; }

// The first limit entries of a directory the name lookup has read, as a
// listing gives them; no when it has not read it, or not with the kinds of
// the entries. Its names are sorted folded to lower case, which is the order
// of their upper-case forms too unless a name holds one of "[\]^_`" or two
// names fold alike: while the names come in that order the first limit of
// them are the answer, and the rest are only looked at. Out of that order
// the whole of it is taken, since the first entries by bytes may then be
// anywhere.
bool TakeListing(DirectoryCache& listings, const std::string& hostPath, std::size_t limit,
                 std::vector<ListedEntry>& entries) {
  bool fInOrder = true;
  ListedEntry previous;
  auto takeInOrder = [&](const std::string& name, bool fDirectory) {
    if (!fInOrder) return;
    ListedEntry entry{UpperName(name), fDirectory};
    if (!entries.empty() && InByteOrder(entry, previous)) {
      fInOrder = false;
      return;
    }
    if (entries.size() < limit) entries.push_back(entry);
    previous = std::move(entry);
  };
  if (!listings.ListedWithKinds(hostPath, takeInOrder)) return false;
  if (fInOrder) return true;
  entries.clear();
  auto take = [&entries, limit](const std::string& name, bool fDirectory) {
    KeepAmongFirst(entries, {UpperName(name), fDirectory}, limit);
  };
  if (!listings.ListedWithKinds(hostPath, take)) return false;
  KeepFirstInByteOrder(entries, limit);
  return true;
}

}  // namespace

PosixMachine::PosixMachine(int argc, char** argv)
    : programName_(argc > 0 ? argv[0] : ""),
      params_(SplitCommandTail(CommandTail(argc, argv))),
      fParamsCarried_(ArchiverPartCarried(argc, argv)) {}

int PosixMachine::ParamCount() const { return static_cast<int>(params_.size()); }

std::string PosixMachine::ParamStr(int index) const {
  if (index == 0) return programName_;
  if (index < 0 || index > ParamCount()) return "";
  return params_[static_cast<std::size_t>(index - 1)];
}

bool PosixMachine::ParamsCarried() const { return fParamsCarried_; }

void PosixMachine::PollBreak() { console_.PollBreak(); }

Error PosixMachine::WriteConsole(std::string_view bytes) { return console_.WriteConsole(bytes); }

Error PosixMachine::FlushConsole() { return console_.FlushConsole(); }

void PosixMachine::WriteStandardError(std::string_view bytes) {
  console_.WriteStandardError(bytes);
}

Error PosixMachine::OpenForRead(std::string_view name, Handle& handle) {
  PollBreak();
  // A worker that found no memory: all of theirs goes back to the run.
  if (workers_.Starved()) workers_.Stop();
  ReadableFile opened;
  Error error = kOk;
  try {
    error = OpenReadable(listings_, name, ReadableKinds::kAny, opened);
  } catch (const std::bad_alloc&) {
    // The workers' memory is the first to go when the run needs it.
    if (!workers_.Running()) throw;
    workers_.Stop();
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
  if (descriptor == nullptr || !descriptor->fPlain) console_.FlushBeforeWaiting();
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
      console_.AwaitReady(handle, POLLIN);
      continue;
    }
    if (errno != EINTR) return ReadError(errno);
    PollBreak();
  }
}

Error PosixMachine::WriteFile(Handle handle, const char* bytes, std::size_t size) {
  PollBreak();
  return console_.WriteAll(handle, bytes, size);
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

Error PosixMachine::ReadWholeFile(std::string_view name, char* buffer, std::size_t room,
                                  std::size_t& size) {
  // Anything not read here is the run's to read.
  size = room;
  ReadableFile file;
  Error error = kOk;
  try {
    error = OpenReadable(listings_, name, ReadableKinds::kPlainOnly, file);
  } catch (const std::bad_alloc&) {
    // No memory for the name lookup: the workers end before they take more
    // that the run may need.
    workers_.NoteStarved();
    return kOk;
  }
  if (error != kOk || file.fd < 0) return error;
  // The budget is the buffer: a file that fills it is not read here.
  std::size_t filled = 0;
  while (filled < room) {
    std::size_t wanted = room - filled;
    ssize_t got = read(file.fd, buffer + filled, wanted);
    // A break on the run's own thread (the workers take no signal): the
    // run reads the file itself, and sees the break.
    if (got < 0) break;
    filled += static_cast<std::size_t>(got);
    // A short read of a plain file is its end; a full buffer, a file that
    // grew past it.
    if (static_cast<std::size_t>(got) < wanted) {
      size = filled;
      break;
    }
  }
  close(file.fd);
  return kOk;
}

bool PosixMachine::ReadFilePiece(std::string_view name, std::uint64_t offset, char* buffer,
                                 std::size_t room, std::size_t& size) {
  size = 0;
  ReadableFile file;
  try {
    if (OpenReadable(listings_, name, ReadableKinds::kPlainOnly, file) != kOk) return false;
  } catch (const std::bad_alloc&) {
    workers_.NoteStarved();
    return false;
  }
  if (file.fd < 0) return false;
  bool fRead = true;
  while (size < room) {
    ssize_t got = pread(file.fd, buffer + size, room - size, static_cast<off_t>(offset + size));
    if (got < 0) {
      fRead = false;
      break;
    }
    std::size_t wanted = room - size;
    size += static_cast<std::size_t>(got);
    // A short read of a plain file is its end.
    if (static_cast<std::size_t>(got) < wanted) break;
  }
  close(file.fd);
  return fRead;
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
  // opens as nothing: a device is never read as a source, nor listed. A
  // plain file by its listing needs no look.
  struct stat info;
  if (!HasWildcard(name) && !ListedAsPlainFile(listings_, name) &&
      stat(matches.front().hostPath.c_str(), &info) == 0 &&
      (S_ISCHR(info.st_mode) || S_ISBLK(info.st_mode))) {
    return kNoMoreFiles;
  }
  entryName = matches.front().dosName;
  return kOk;
}

Error PosixMachine::ListDirectory(std::string_view directory, std::size_t limit,
                                  std::vector<ListedEntry>& entries) {
  PollBreak();
  console_.FlushBeforeWaiting();
  entries.clear();
  if (NamesNetworkPath(directory)) return kPathNotFound;
  std::string hostPath = CutAtNul(directory).empty() ? "." : HostPath(listings_, directory);
  // A directory the name lookup has read already is not read a second time.
  if (!TakeListing(listings_, hostPath, limit, entries)) {
    // Read once, into the listing the name lookup keeps, so that opening a
    // file found there later reads the directory no second time.
    listings_.FindFolded(hostPath, "");
    if (!TakeListing(listings_, hostPath, limit, entries)) {
      if (Error error = ReadDirectory(hostPath, limit, entries); error != kOk) return error;
      KeepFirstInByteOrder(entries, limit);
    }
  }
  return kOk;
}

Error PosixMachine::ReadDirectory(const std::string& hostPath, std::size_t limit,
                                  std::vector<ListedEntry>& entries) {
  DIR* listing = opendir(hostPath.c_str());
  if (listing == nullptr) {
    // A directory that is missing, or a file where it should be, is a path
    // not found, as DOS says of a search in it.
    Error error = NameError(errno, hostPath);
    return error == kFileNotFound ? kPathNotFound : error;
  }
  while (const dirent* entry = readdir(listing)) {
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
    KeepAmongFirst(entries, {UpperName(name), fDirectory}, limit);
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
  return InstalledArchiverDirectory();
}

Error PosixMachine::Execute(std::string_view program, std::string_view tail, int& exitStatus) {
  PollBreak();
  // The scan is over: no worker may hold a lock or a file while the child
  // is made.
  workers_.Stop();
  console_.FlushBeforeWaiting();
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

void PosixMachine::SetBreakHandler(BreakHandler handler, void* data) { breaks_.Set(handler, data); }

void* PosixMachine::AllocateBlock(std::size_t bytes) {
  PollBreak();
  if (bytes == 0) return nullptr;
  // Faulted in whole when it is mapped: the list fills the blocks it takes
  // (all but its last), and the mapping's one call is cheaper than a fault
  // per page on the run's thread.
  constexpr int kFlags = MAP_PRIVATE | MAP_ANONYMOUS | MAP_POPULATE;
  void* block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, kFlags, -1, 0);
  // The workers' memory is the first to go when the list needs it: the run
  // then ends as it would without them.
  if (block == MAP_FAILED && workers_.Running()) {
    workers_.Stop();
    block = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, kFlags, -1, 0);
  }
  return block == MAP_FAILED ? nullptr : block;
}

void PosixMachine::FreeBlock(void* block, std::size_t bytes) {
  if (block != nullptr) munmap(block, bytes);
}

void PosixMachine::TrimHeap() { malloc_trim(0); }

int PosixMachine::StartWorkers(WorkerTask& task) { return workers_.Start(task); }

void PosixMachine::StopWorkers() { workers_.Stop(); }

void PosixMachine::ListCurrentDirectory(int worker, void* machine) {
  if (worker != 0) return;
  auto& self = *static_cast<PosixMachine*>(machine);
  try {
    self.listings_.FindFolded(".", "");
  } catch (const std::bad_alloc&) {  // the run lists it when it needs it
    self.workers_.NoteStarved();
  }
}

void PosixMachine::Terminate(std::uint8_t exitCode) { _exit(console_.ExitCode(exitCode)); }

}  // namespace dos::posix
