// The file and directory services of the simulated DOS machine.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "support/dos_names.h"
#include "support/simulated_dos.h"

namespace dos::sim {

namespace {

// Handles 0 to 4 belong to the standard devices under DOS.
constexpr Handle kFirstFileHandle = 5;

// A directory search finds hidden, system and directory entries only when
// the mask asks for them; read-only and archive entries always.
bool MaskAdmits(std::uint8_t mask, std::uint8_t attributes) {
  constexpr std::uint8_t kSelective = kHidden | kSystem | kDirectory;
  // With the mask 0x02, a hidden directory (0x12) leaves 0x12 & 0x16 & ~0x02 = 0x10 and is
  // refused; one selective bit the mask lacks is enough.
  return (attributes & kSelective & ~mask) == 0;
}

}  // namespace

Handle SimulatedDos::Open(std::shared_ptr<Node> node, Drive* drive, bool fWrite) {
  // The lowest free number is reused: with 5 and 6 open and 5 closed again, the next file gets 5.
  // The limit on open files is not looked at here, so callers compare OpenFileCount with
  // maxOpenFiles_ first.
  Handle handle = kFirstFileHandle;
  while (openFiles_.count(handle) != 0) ++handle;
  openFiles_[handle] = OpenFile{std::move(node), drive, fWrite, 0};
  return handle;
}

// A drive that is not ready gives an error and still a valid pointer. So reading and writing go by
// the error, while CloseFile goes by the pointer and can drop the handle all the same.
SimulatedDos::OpenFile* SimulatedDos::FindOpen(Handle handle, Error& error) {
  auto open = openFiles_.find(handle);
  if (open == openFiles_.end()) {
    error = kInvalidHandle;
    return nullptr;
  }
  error = open->second.drive->fNotReady ? kDriveNotReady : kOk;
  return &open->second;
}

Error SimulatedDos::OpenForRead(std::string_view name, Handle& handle) {
  Service();
  // Noted before any check, so names that fail to open are in the record too; what a child opens
  // is left out.
  if (!fInChild_) filesRead_.emplace_back(CutAtNul(name));
  if (std::optional<Error> error = disk_.NoEntryError(name)) return *error;
  Location where;
  Error error = disk_.Locate(name, where);
  if (error != kOk) return error;
  if (!where.node) return kFileNotFound;
  if (where.node->IsDirectory()) return kAccessDenied;
  // Tested last, so a missing file is reported as missing even when no handle is free.
  if (OpenFileCount() >= maxOpenFiles_) return kTooManyOpenFiles;
  handle = Open(where.node, where.driveState, /*fWrite=*/false);
  return kOk;
}

// This may run on a worker thread, so it stays away from Service and the open-file table, which
// have no lock: the call is not counted and no break arrives at it. The result kOk with size equal
// to room means that the file was left unread and the caller has to read it through a handle.
Error SimulatedDos::ReadWholeFile(std::string_view name, char* buffer, std::size_t room,
                                  std::size_t& size) {
  // The cost is spent before the lock is taken, so several workers can spend theirs at the same
  // time.
  for (auto until = std::chrono::steady_clock::now() + readAheadCost_;
       std::chrono::steady_clock::now() < until;) {
  }
  std::unique_lock<std::mutex> hold(wholeReadLock_);
  // The start is recorded before the wait below, so a test can see that a held read has begun
  // while it is still stuck.
  ++wholeReadsBegun_;
  wholeReadNames_.emplace(name);
  if (!heldRead_.empty() && name == heldRead_) {
    // Waiting gives up the lock, so reads of other names go on meanwhile. The condition also lets
    // a read pass at once when the release came before it got here.
    readReleased_.wait(hold, [this] { return fReadReleased_; });
  }
  // What is not read here is the run's to read.
  size = room;
  if (std::optional<Error> error = disk_.NoEntryError(name)) return *error;
  Location where;
  if (Error error = disk_.Locate(name, where); error != kOk) return error;
  if (!where.node) return kFileNotFound;
  if (where.node->IsDirectory()) return kAccessDenied;
  const std::string& bytes = where.node->bytes;
  // A file that exactly fills the buffer counts as unread, since size equal to room already has
  // that meaning: with room 100, at most 99 bytes are delivered. A file with a read fault is left
  // to ReadFile, which fails at the right position.
  if (where.node->readErrorAt || bytes.size() >= room) return kOk;
  std::memcpy(buffer, bytes.data(), bytes.size());
  size = bytes.size();
  return kOk;
}

// Every failure is the same false, without an error code; an offset at or past the end is a
// success with size 0.
bool SimulatedDos::ReadFilePiece(std::string_view name, std::uint64_t offset, char* buffer,
                                 std::size_t room, std::size_t& size) {
  std::lock_guard<std::mutex> hold(wholeReadLock_);
  size = 0;
  Location where;
  if (disk_.NoEntryError(name) || disk_.Locate(name, where) != kOk || !where.node ||
      where.node->IsDirectory() || where.node->readErrorAt) {
    return false;
  }
  const std::string& bytes = where.node->bytes;
  // Of a 10-byte file with room 4, offset 8 gives 2 bytes and offset 10 gives none.
  if (offset < bytes.size()) size = std::min<std::size_t>(room, bytes.size() - offset);
  // The offset is clamped so that one past the end never forms a pointer outside the bytes, even
  // for a copy of nothing.
  std::memcpy(buffer, bytes.data() + std::min<std::size_t>(offset, bytes.size()), size);
  return true;
}

// Names match by their exact text, so another spelling of the same file does not count.
bool SimulatedDos::WholeReadBegunOf(std::string_view name) {
  std::lock_guard<std::mutex> hold(wholeReadLock_);
  return wholeReadNames_.find(name) != wholeReadNames_.end();
}

// Only the names go; the count in wholeReadsBegun_ runs on.
void SimulatedDos::ForgetWholeReadNames() {
  std::lock_guard<std::mutex> hold(wholeReadLock_);
  wholeReadNames_.clear();
}

// One name is held at a time, and an empty name holds nothing. Clearing the flag arms the hold
// again after an earlier release.
void SimulatedDos::HoldReadsOf(std::string_view name) {
  std::lock_guard<std::mutex> hold(wholeReadLock_);
  heldRead_ = name;
  fReadReleased_ = false;
}

void SimulatedDos::ReleaseHeldRead() {
  {
    // Setting the flag under the lock keeps a reader from testing it, missing the notification and
    // then sleeping on.
    std::lock_guard<std::mutex> hold(wholeReadLock_);
    fReadReleased_ = true;
  }
  readReleased_.notify_all();
}

Error SimulatedDos::CreateForWrite(std::string_view name, Handle& handle) {
  Service();
  Location where;
  Error error = disk_.Locate(name, where);
  if (error != kOk) return error;
  // This has to come before LastName, which needs at least one component.
  if (where.path.empty()) return kAccessDenied;
  if (HasWildcard(where.LastName())) return kPathNotFound;
  if (where.node && (where.node->IsDirectory() || (where.node->attributes & kReadOnly) != 0)) {
    return kAccessDenied;
  }
  if (where.node &&
      std::find(heldByOthers_.begin(), heldByOthers_.end(), where.node) != heldByOthers_.end()) {
    return kAccessDenied;
  }
  if (OpenFileCount() >= maxOpenFiles_) return kTooManyOpenFiles;
  // All refusals lie above, so a failed create changes nothing. An existing file keeps its node
  // and is emptied in place, which handles already open on it see as well.
  if (!where.node) {
    where.node = std::make_shared<Node>();
    where.directory->entries[where.LastName()] = where.node;
  }
  where.node->bytes.clear();
  where.node->attributes = 0;
  handle = Open(where.node, where.driveState, /*fWrite=*/true);
  return kOk;
}

Error SimulatedDos::ReadFile(Handle handle, char* buffer, std::size_t size, std::size_t& got) {
  Service();
  got = 0;
  Error error = kOk;
  OpenFile* open = FindOpen(handle, error);
  if (error != kOk) return error;
  if (open->fWrite) return kAccessDenied;
  const Node& file = *open->node;
  std::size_t end = file.bytes.size();
  // With 10 bytes and a fault at 4, a read of 8 delivers 4 with kOk and the next one returns
  // readError.
  if (file.readErrorAt) {
    if (open->position >= *file.readErrorAt) return file.readError;
    end = std::min(end, *file.readErrorAt);
  }
  // The end of the file is kOk with got 0. The test also guards the subtraction below, as the file
  // may have been emptied since the last read.
  if (open->position >= end) return kOk;
  got = std::min(size, end - open->position);
  std::memcpy(buffer, file.bytes.data() + open->position, got);
  open->position += got;
  return kOk;
}

Error SimulatedDos::WriteFile(Handle handle, const char* bytes, std::size_t size) {
  Service();
  Error error = kOk;
  OpenFile* open = FindOpen(handle, error);
  if (error != kOk) return error;
  if (!open->fWrite) return kAccessDenied;
  std::size_t fits = size;
  // With 10 bytes left, a write of 15 stores 10, leaves 0 and reports kWriteIncomplete. Erasing or
  // emptying a file gives no space back.
  std::optional<std::size_t>& spaceLeft = open->drive->spaceLeft;
  if (spaceLeft) {
    fits = std::min(size, *spaceLeft);
    *spaceLeft -= fits;
  }
  std::string& file = open->node->bytes;
  // The file only grows here, so bytes beyond this handle's position survive.
  if (file.size() < open->position + fits) file.resize(open->position + fits);
  std::memcpy(file.data() + open->position, bytes, fits);
  open->position += fits;
  return fits == size ? kOk : kWriteIncomplete;
}

Error SimulatedDos::CloseFile(Handle handle) {
  Service();
  Error error = kOk;
  if (FindOpen(handle, error) == nullptr) return error;
  // The handle is gone even when the drive does not answer.
  openFiles_.erase(handle);
  return error;
}

Error SimulatedDos::EraseFile(std::string_view name) {
  Service();
  Location where;
  Error error = disk_.Locate(name, where);
  if (error != kOk) return error;
  if (!where.node) return kFileNotFound;
  if (where.path.empty() || where.node->IsDirectory() ||
      (where.node->attributes & kReadOnly) != 0) {
    return kAccessDenied;
  }
  where.directory->entries.erase(where.LastName());
  return kOk;
}

bool SimulatedDos::IsSameFile(std::string_view name, std::string_view other) {
  Service();
  Location first, second;
  if (disk_.Locate(name, first) != kOk || disk_.Locate(other, second) != kOk) return false;
  // Two missing files both have a null node, so the null test keeps them from counting as the
  // same.
  return first.node != nullptr && first.node == second.node;
}

Error SimulatedDos::FindFirst(std::string_view name, std::uint8_t attributes,
                              std::string& entryName) {
  Service();
  // A search that throws here has been counted as a service call but is not in the record of
  // searches.
  RunOutOfMemoryIfAt(name);
  if (!fInChild_) searches_.emplace_back(name);
  // A name that names no entry finds nothing.
  if (std::optional<Error> error = disk_.NoEntryError(name)) {
    return *error == kFileNotFound ? kNoMoreFiles : *error;
  }
  Location where;
  Error error = disk_.Locate(name, where);
  if (error != kOk) return error;
  // The root has no entry of its own in any directory.
  if (where.path.empty()) return kNoMoreFiles;
  const std::string& pattern = where.LastName();
  if (!HasWildcard(pattern)) {
    if (!where.node || !MaskAdmits(attributes, where.node->attributes)) return kNoMoreFiles;
    entryName = pattern;
    return kOk;
  }
  // The map is in byte order, so with A.TXT and B.TXT the pattern *.TXT finds A.TXT, whichever was
  // made first.
  for (const auto& [entry, node] : where.directory->entries) {
    if (WildcardMatch(pattern, entry) && MaskAdmits(attributes, node->attributes)) {
      entryName = entry;
      return kOk;
    }
  }
  return kNoMoreFiles;
}

Error SimulatedDos::ListDirectory(std::string_view directory, std::size_t limit,
                                  std::vector<ListedEntry>& entries) {
  Service();
  RunOutOfMemoryIfAt(directory);
  entries.clear();
  Location where;
  // "X" and "X\" both name the directory; "" is the current one.
  std::string name(CutAtNul(directory));
  // "D:" becomes "D:.", the current directory of that drive. The loop below then turns "C:\WORK\"
  // into "C:\WORK" but leaves "C:\" and "\" alone, as without the backslash they would no longer
  // mean the root.
  if (name.empty() || name.back() == ':') name += '.';
  while (name.size() > 1 && name.back() == '\\' && name[name.size() - 2] != ':') name.pop_back();
  Error error = disk_.Locate(name, where);
  if (error != kOk) return error;
  std::shared_ptr<Node> listed = where.path.empty() ? where.driveState->root : where.node;
  if (!listed) return kPathNotFound;
  if (!listed->IsDirectory()) return kPathNotFound;
  for (const auto& [entry, node] : listed->entries) {
    // Reaching the limit is no error, so a full list may be incomplete. Hidden and system entries
    // are listed like the others.
    if (entries.size() == limit) break;
    entries.push_back({entry, node->IsDirectory()});
  }
  return kOk;
}

Error SimulatedDos::CurrentDirectory(char drive, std::string& path) {
  Service();
  Drive* state = disk_.FindDrive(drive);
  if (state == nullptr) return kInvalidDrive;
  if (state->fNotReady) return kDriveNotReady;
  // The result has neither drive nor leading backslash: "WORK\SRC", or "" at the root. On an error
  // path keeps its old value.
  path.clear();
  for (const std::string& component : state->currentDirectory) {
    if (!path.empty()) path += '\\';
    path += component;
  }
  return kOk;
}

}  // namespace dos::sim
