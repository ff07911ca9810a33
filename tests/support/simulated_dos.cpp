/*
 * Carries one simulated run from set-up to inspection: tests lay out disks, parameters and faults,
 * the run calls the services, and the records it leaves are read back. Service is the gate at the
 * start of the interruptible calls: it counts them, notes those made after the end and delivers a
 * pending break. Set-up helpers bypass it and resolve their names through LocateForSetUp.
 * Terminate leaves the run by an exception that RunToEnd turns into the exit code. Misuse gathers
 * in defects_, which a test has to take before the machine is destroyed, or the destructor aborts.
 */
#include "support/simulated_dos.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <string>

#include "support/dos_names.h"

namespace dos::sim {

namespace {

// DOS passes at most this much of a command tail to a child.
constexpr std::size_t kMaxTail = 126;

}  // namespace

SimulatedDos::SimulatedDos() = default;

SimulatedDos::~SimulatedDos() {
  // A run cut short by Terminate may still hold blocks; they are released here without counting as
  // a defect.
  for (auto& [block, bytes] : blocks_) ::operator delete(block);
  if (defects_.empty()) return;
  for (const std::string& defect : defects_) {
    std::fprintf(stderr, "simulated DOS machine: %s\n", defect.c_str());
  }
  std::abort();
}

void SimulatedDos::Defect(std::string what) { defects_.push_back(std::move(what)); }

// The exchange leaves the list empty, so defects taken here no longer make the destructor abort.
std::vector<std::string> SimulatedDos::TakeDefects() { return std::exchange(defects_, {}); }

// --- Set-up ---------------------------------------------------------------

bool SimulatedDos::LocateForSetUp(std::string_view name, Location& where) {
  NameParts parts = SplitName(CutAtNul(name));
  // The drive has to exist before ResolveName, which fails for a missing one. A name without a
  // letter gives 0 and uses the current drive.
  if (parts.drive != 0) disk_.AddDrive(parts.drive);
  Error error = disk_.ResolveName(name, where, /*ignoreReady=*/true);
  if (error != kOk) {
    Defect("set-up name \"" + std::string(name) + "\" leads nowhere (error " +
           std::to_string(error) + ")");
    return false;
  }
  return true;
}

bool SimulatedDos::FindForSetUp(std::string_view name, Location& where) {
  if (!LocateForSetUp(name, where)) return false;
  // The first step gave the drive and path from the name alone, which the message below needs;
  // this one walks the directories, so a missing directory and a missing entry end in the same
  // defect.
  Error error = disk_.Locate(name, where, /*ignoreReady=*/true);
  if (error == kOk && where.node) return true;
  Defect("no entry \"" + FullName(where.drive, where.path) + "\"");
  return false;
}

// A null result has already been recorded as a defect, so callers just stop.
std::shared_ptr<Node> SimulatedDos::NodeForSetUp(std::string_view name) {
  Location where;
  return FindForSetUp(name, where) ? where.node : nullptr;
}

void SimulatedDos::AddDrive(char drive) { disk_.AddDrive(drive); }

void SimulatedDos::AddFile(std::string_view name, std::string_view bytes) {
  Location where;
  if (!LocateForSetUp(name, where)) return;
  if (where.path.empty()) {
    Defect("a file cannot be the root: \"" + std::string(name) + "\"");
    return;
  }
  // For "C:\WORK\MAIN.PAS" this is WORK alone. The test for the root above has to come first, as
  // an empty path has no last component to drop.
  std::vector<std::string> directoryPath(where.path.begin(), where.path.end() - 1);
  std::shared_ptr<Node> directory = disk_.MakeDirectories(*where.driveState, directoryPath);
  if (!directory) {
    Defect("a file stands in the way of \"" + std::string(name) + "\"");
    return;
  }
  // Indexing adds an empty entry for a new name, which the next line fills. An existing file keeps
  // its node, so its attributes, its read fault and the handles open on it outlive the new bytes.
  std::shared_ptr<Node>& file = directory->entries[where.LastName()];
  if (!file) file = std::make_shared<Node>();
  if (file->IsDirectory()) {
    Defect("\"" + std::string(name) + "\" is a directory");
    return;
  }
  file->bytes = bytes;
}

void SimulatedDos::AddFiles(
    std::initializer_list<std::pair<std::string_view, std::string_view>> files) {
  for (const auto& [name, bytes] : files) AddFile(name, bytes);
}

void SimulatedDos::AddDirectory(std::string_view name) {
  Location where;
  if (!LocateForSetUp(name, where)) return;
  if (!disk_.MakeDirectories(*where.driveState, where.path)) {
    Defect("a file stands in the way of \"" + std::string(name) + "\"");
  }
}

// The given bits replace the old ones: a directory given 0x02 ends with 0x12, and a file given
// 0x12 ends with 0x02.
void SimulatedDos::SetAttributes(std::string_view name, std::uint8_t attributes) {
  std::shared_ptr<Node> node = NodeForSetUp(name);
  if (!node) return;
  // Whether an entry is a directory is what it is, not a settable bit.
  node->attributes =
      static_cast<std::uint8_t>((attributes & ~kDirectory) | (node->attributes & kDirectory));
}

void SimulatedDos::SetCurrentDrive(char drive) {
  disk_.AddDrive(drive);
  // The letter is stored in upper case, so 'd' and 'D' set the same drive.
  disk_.currentDrive = UpperName(std::string_view(&drive, 1))[0];
}

void SimulatedDos::SetCurrentDirectory(char drive, std::string_view path) {
  Drive& state = disk_.AddDrive(drive);
  // The name is built from the root, so the old current directory plays no part. A leading
  // backslash is dropped because "C:\\UTIL" would have an empty component, which fails; an empty
  // path gives the root.
  std::string name{drive, ':', '\\'};
  name += path.starts_with('\\') ? path.substr(1) : path;
  Location where;
  if (!LocateForSetUp(name, where)) return;
  if (!disk_.MakeDirectories(state, where.path)) {
    Defect("a file stands in the way of \"" + std::string(name) + "\"");
    return;
  }
  state.currentDirectory = where.path;
}

void SimulatedDos::SetEnvironment(std::vector<std::string> entries) {
  environment_ = std::move(entries);
}

void SimulatedDos::SetParameters(std::vector<std::string> params) { params_ = std::move(params); }

void SimulatedDos::SetCommandTail(std::string_view tail) { params_ = SplitCommandTail(tail); }

void SimulatedDos::SetProgramName(std::string name) { programName_ = std::move(name); }

void SimulatedDos::SetChildResult(ChildResult result) { childResult_ = std::move(result); }

// --- Faults ---------------------------------------------------------------

void SimulatedDos::FillDiskAfter(char drive, std::size_t bytes) {
  disk_.AddDrive(drive).spaceLeft = bytes;
}

void SimulatedDos::SetDriveNotReady(char drive, bool fNotReady) {
  disk_.AddDrive(drive).fNotReady = fNotReady;
}

void SimulatedDos::FailReadAfter(std::string_view name, std::size_t bytes, Error error) {
  std::shared_ptr<Node> node = NodeForSetUp(name);
  if (!node) return;
  // The fault sits on the node, so it applies under any spelling of the name and to handles that
  // are already open.
  node->readErrorAt = bytes;
  node->readError = error;
}

void SimulatedDos::SetMemoryBudget(std::size_t bytes) { memoryBudget_ = bytes; }

void SimulatedDos::FailConsoleAfter(std::size_t bytes) { consoleRoom_ = bytes; }

// Service counts a call before it compares: after 7 calls, n = 1 gives 8, which is the very next
// call.
void SimulatedDos::BreakAtServiceCall(int n) { breakAt_ = serviceCalls_ + n; }

void SimulatedDos::SetMaxOpenFiles(int count) { maxOpenFiles_ = count; }

void SimulatedDos::RunOutOfMemoryIfAt(std::string_view name) {
  // With nothing asked for, the empty optional differs from every name and the call returns.
  // Otherwise the request is dropped before the throw, so a second try goes through.
  if (fInChild_ || outOfMemoryAt_ != name) return;
  outOfMemoryAt_.reset();
  throw std::bad_alloc();
}

void SimulatedDos::HoldForAnotherRun(std::string_view name) {
  heldByOthers_.push_back(NodeForSetUp(name));
}

// --- Inspection -----------------------------------------------------------

bool SimulatedDos::Exists(std::string_view name) {
  Location where;
  // Locate is called directly because a missing entry is an answer here, not a defect.
  return disk_.Locate(name, where, /*ignoreReady=*/true) == kOk && where.node != nullptr;
}

std::string SimulatedDos::FileBytes(std::string_view name) {
  std::shared_ptr<Node> node = NodeForSetUp(name);
  if (!node) return std::string();
  if (node->IsDirectory()) {
    Defect("\"" + std::string(name) + "\" is a directory");
    return std::string();
  }
  return node->bytes;
}

std::uint8_t SimulatedDos::Attributes(std::string_view name) {
  std::shared_ptr<Node> node = NodeForSetUp(name);
  // 0 stands for a file without attributes and for a missing entry; only the latter leaves a
  // defect.
  return node ? node->attributes : 0;
}

namespace {

// "A", CR LF, CR LF, "B" gives "A", "" and "B", while "A", CR LF gives just "A". A lone CR or LF
// stays inside its line.
std::vector<std::string> CrLfLines(std::string_view rest) {
  std::vector<std::string> lines;
  for (std::size_t end = rest.find("\r\n"); end != std::string_view::npos;
       end = rest.find("\r\n")) {
    lines.emplace_back(rest.substr(0, end));
    rest.remove_prefix(end + 2);
  }
  if (!rest.empty()) lines.emplace_back(rest);
  return lines;
}

}  // namespace

std::vector<std::string> SimulatedDos::ConsoleLines() const { return CrLfLines(console_); }

std::vector<std::string> SimulatedDos::ErrorLines() const { return CrLfLines(errors_); }

// --- Running --------------------------------------------------------------

int SimulatedDos::RunToEnd(const std::function<void()>& body) {
  // Only RunEnded is caught; anything else, such as std::bad_alloc, goes on to the test. The -1
  // below cannot be mistaken for an exit code, which is 0 to 255.
  try {
    body();
  } catch (const RunEnded& ended) {
    return ended.code;
  }
  Defect("the run returned without ending through Terminate");
  return -1;
}

void SimulatedDos::Service() {
  if (exitCode_) Defect("a service call after the run ended");
  if (fInChild_) return;
  ++serviceCalls_;
  // The comparison is not for equality, because a break that finds no handler stays due and is
  // tried again at each later call.
  if (!breakAt_ || serviceCalls_ < *breakAt_) return;
  if (!fOwnHandlers_) {
    // The host ignores SIGINT while the original handling is in force: the
    // child gets the signal, the tool waits on.
    breakAt_.reset();
    breakOutcome_ = BreakOutcome::kPassedOn;
    return;
  }
  // As on the host, a break waits while the run has no handler for it
  // (before the run sets one, and once the run is ending).
  if (breakHandler_ == nullptr) return;
  // The break is cleared before the handler runs: the handler may call services itself, which
  // would deliver it again, or leave through Terminate and never come back here.
  breakAt_.reset();
  breakOutcome_ = BreakOutcome::kHandled;
  breakHandler_(breakData_);
}

// --- Parameters, console, environment -------------------------------------

int SimulatedDos::ParamCount() const { return static_cast<int>(params_.size()); }

std::string SimulatedDos::ParamStr(int index) const {
  if (index == 0) return programName_;
  if (index < 0 || index > ParamCount()) return std::string();
  // Parameters count from 1, so index 1 is the first element.
  return params_[static_cast<std::size_t>(index - 1)];
}

Error SimulatedDos::WriteConsole(std::string_view bytes) {
  Service();
  // With room for 10, a write of 15 adds 10 bytes to console_ but nothing to consoleWrites_. The
  // room then stays at 0 rather than being reset, so later writes fail too, except empty ones.
  if (consoleRoom_ && bytes.size() > *consoleRoom_) {
    console_ += bytes.substr(0, *consoleRoom_);
    consoleRoom_ = 0;
    return kWriteIncomplete;
  }
  console_ += bytes;
  consoleWrites_.emplace_back(bytes);
  if (consoleRoom_) *consoleRoom_ -= bytes.size();
  return kOk;
}

void SimulatedDos::WriteStandardError(std::string_view bytes) {
  Service();
  errors_ += bytes;
}

std::string SimulatedDos::CompanionArchiverDirectory() {
  Service();
  return companionDirectory_;
}

char SimulatedDos::CurrentDrive() {
  Service();
  return disk_.currentDrive;
}

std::vector<std::string> SimulatedDos::Environment() {
  Service();
  return environment_;
}

// --- The child ------------------------------------------------------------

Error SimulatedDos::Execute(std::string_view program, std::string_view tail, int& exitStatus) {
  Service();
  // The state is copied before the child does anything, so the record shows the machine as the
  // child finds it.
  ChildRun run;
  run.program = CutAtNul(program);
  run.tail = tail.substr(0, std::min(tail.size(), kMaxTail));
  run.fOwnHandlers = fOwnHandlers_;
  run.blockBytes = blockBytes_;
  run.trimHeapCalls = trimHeapCalls_;
  run.openFiles = OpenFileCount();

  Location where;
  // The disk decides first: a missing program or a directory is reported before the error set with
  // SetChildResult gets its turn.
  run.loadError = disk_.Locate(program, where);
  if (run.loadError == kOk && !where.node) run.loadError = kFileNotFound;
  if (run.loadError == kOk && where.node->IsDirectory()) run.loadError = kAccessDenied;
  if (run.loadError == kOk) run.loadError = childResult_.loadError;
  // Recorded before the child acts, so failed loads are kept as well; after one, exitStatus is
  // left untouched.
  childRuns_.push_back(run);
  if (run.loadError != kOk) return run.loadError;

  if (childResult_.whileRunning) {
    // While this is set, service calls made by the action are not counted, raise no break and
    // leave no trace in the files read or the searches.
    fInChild_ = true;
    childResult_.whileRunning(*this);
    fInChild_ = false;
  }
  exitStatus = childResult_.exitStatus;
  return kOk;
}

void SimulatedDos::SwapHandlers() {
  // Called before the switch, so a break due at this very call meets the handling that was in
  // force until now.
  Service();
  ++swapHandlerCalls_;
  fOwnHandlers_ = !fOwnHandlers_;
}

// This is no service call: a break that was waiting for a handler arrives at the next service, not
// here.
void SimulatedDos::SetBreakHandler(BreakHandler handler, void* data) {
  breakHandler_ = handler;
  breakData_ = data;
}

// --- Memory ---------------------------------------------------------------

void* SimulatedDos::AllocateBlock(std::size_t bytes) {
  Service();
  if (bytes == 0) return nullptr;
  // The inner minimum keeps the subtraction from wrapping when the budget was set below what is
  // already held, and comparing with the remainder avoids overflow for a huge request. With a
  // budget of 100 and 70 held, 30 is granted and 31 refused.
  if (memoryBudget_ && bytes > *memoryBudget_ - std::min(*memoryBudget_, blockBytes_)) {
    return nullptr;
  }
  void* block = ::operator new(bytes);
  blocks_[block] = bytes;
  blockBytes_ += bytes;
  peakBlockBytes_ = std::max(peakBlockBytes_, blockBytes_);
  return block;
}

// Giving memory back is no service call at which a break arrives, on the
// host either: a release is never cut short.
void SimulatedDos::FreeBlock(void* block, std::size_t bytes) {
  // A null pointer, as a refused allocation gives, is not in the map and so counts as a defect.
  auto held = blocks_.find(block);
  if (held == blocks_.end()) {
    Defect("FreeBlock of a block that is not held");
    return;
  }
  if (held->second != bytes) Defect("FreeBlock with another size than it was allocated with");
  // The recorded size is subtracted, not the caller's, so the total stays right after a mismatch.
  blockBytes_ -= held->second;
  ::operator delete(held->first);
  blocks_.erase(held);
}

void SimulatedDos::TrimHeap() { ++trimHeapCalls_; }

void SimulatedDos::Terminate(std::uint8_t exitCode) {
  if (exitCode_) Defect("Terminate after the run ended");
  // Set before the throw, so services called by destructors while the exception unwinds the run
  // are noted as defects.
  exitCode_ = exitCode;
  throw RunEnded{exitCode};
}

}  // namespace dos::sim
