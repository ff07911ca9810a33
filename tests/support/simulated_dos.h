// An in-memory DOS machine for the unit tests of the run: drives with
// directories, files and attributes, a current drive and directory per
// drive, an environment and parameters; faults injected per drive, per file,
// for memory, the console and Ctrl-C; and a record of what the run did: the
// files it read, the console bytes, the child runs and the exit code.
//
// Set-up and inspection helpers (AddFile, FileBytes...) take DOS names as the
// run does, relative to the current drive and directory, but see the disk as
// it is: they ignore faults and are neither counted nor recorded.
//
// The machine reports misuse (a set-up name that leads nowhere, a block
// freed with another size, a service called after the run ended) through its
// own results, Defects(); a machine that goes with defects nobody took
// prints them and aborts, so neither a test nor a fuzz target can miss one.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "platform/dos.h"
#include "support/sim_disk.h"

namespace dos::sim {

// Thrown by Terminate: the run has ended with this exit code.
struct RunEnded {
  std::uint8_t code;
};

class SimulatedDos;

// What a child run does: it fails to load with loadError, or it runs (the
// action, if any, is what happens on the disk meanwhile) and reports
// exitStatus (0 to 255, or kKilled).
struct ChildResult {
  int exitStatus = 0;
  Error loadError = kOk;
  std::function<void(SimulatedDos&)> whileRunning;
};

// One Execute call and the state of the machine at it.
struct ChildRun {
  std::string program;
  std::string tail;  // as the child gets it: at most 126 characters
  // TALYPACK.DAT in the current directory as the child finds it, if there.
  std::optional<std::string> listFile;
  Error loadError = kOk;
  bool fOwnHandlers = true;  // the tool's own handlers were in force
  std::size_t blockBytes = 0;
  int trimHeapCalls = 0;
  int openFiles = 0;
};

enum class BreakOutcome {
  kNotRaised,
  kHandled,   // the registered break handler was called
  kPassedOn,  // the original handling was in force; the tool let it pass
};

class SimulatedDos final : public Machine {
 public:
  // Drive C, empty, current, at its root; no environment, no parameters.
  SimulatedDos();
  ~SimulatedDos() override;
  SimulatedDos(const SimulatedDos&) = delete;
  SimulatedDos& operator=(const SimulatedDos&) = delete;

  // --- Set-up -------------------------------------------------------------
  // Makes the drive exist (empty) when it does not.
  void AddDrive(char drive);
  // Creates or replaces a file with the bytes, making its drive and the
  // directories on the way.
  void AddFile(std::string_view name, std::string_view bytes);
  void AddFiles(std::initializer_list<std::pair<std::string_view, std::string_view>> files);
  void AddDirectory(std::string_view name);
  void SetAttributes(std::string_view name, std::uint8_t attributes);
  void SetCurrentDrive(char drive);
  // The directory below the drive's root ("WORK", "\UTIL\ZIP"), made when
  // missing.
  void SetCurrentDirectory(char drive, std::string_view path);
  void SetEnvironment(std::vector<std::string> entries);
  void SetParameters(std::vector<std::string> params);
  // The parameters as DOS splits a command tail.
  void SetCommandTail(std::string_view tail);
  void SetProgramName(std::string name);  // ParamStr(0)
  // The parameters as a host gives them when it could not carry them all.
  void SetParamsNotCarried() { fParamsCarried_ = false; }
  // DOS's by default; a host's for the search rules of longer paths.
  void SetCapacities(PathCapacities capacities) { capacities_ = capacities; }
  // Applies to every later Execute.
  void SetChildResult(ChildResult result);
  // The worker threads StartWorkers starts for the run's work beside it,
  // real threads; none by default, as on one core.
  void SetWorkers(int count) { workerCount_ = count; }
  // Reads ahead of this file (ReadWholeFile) wait, from their start, until
  // the run ends or ReleaseHeldRead is called, as on a slow device.
  void HoldReadsOf(std::string_view name);
  void ReleaseHeldRead();
  // Each read ahead takes this long more, before its turn at the disk, as
  // the system calls of a host's read do.
  void SetReadAheadCost(std::chrono::microseconds cost) { readAheadCost_ = cost; }
  // What CompanionArchiverDirectory gives; "" (none) by default.
  void SetCompanionDirectory(std::string directory) { companionDirectory_ = std::move(directory); }

  // Lays this machine out as the other is before its run: the same disk,
  // settings and faults, none of its record; the workers stay as they are.
  void LayOutLike(const SimulatedDos& other);

  // --- Faults -------------------------------------------------------------
  // Writes to the drive fail with 101 once this many more bytes are written;
  // the bytes that still fit are written.
  void FillDiskAfter(char drive, std::size_t bytes);
  // Every service on the drive fails with 152.
  void SetDriveNotReady(char drive, bool fNotReady = true);
  // Reads of the file deliver its first bytes, then fail with the error.
  void FailReadAfter(std::string_view name, std::size_t bytes, Error error = kGeneralFailure);
  // AllocateBlock gives nullptr when the blocks held would pass the budget.
  void SetMemoryBudget(std::size_t bytes);
  // The console takes this many more bytes, then WriteConsole fails with 101.
  void FailConsoleAfter(std::size_t bytes);
  // Ctrl-C arrives at the start of the nth service call from now (1 for the
  // next one). The tool's own handling calls the break handler; while the
  // original handling is in force (see SwapHandlers) the break passes by;
  // while no handler is set it waits for one, as on the host.
  void BreakAtServiceCall(int n);
  // The next FindFirst or ListDirectory of the name ("" for the current
  // directory) throws std::bad_alloc, as the host's name lookup does when
  // there is no memory for a directory's listing.
  void RunOutOfMemoryAt(std::string_view name) { outOfMemoryAt_ = std::string(name); }
  // Opening or creating fails with 4 while this many files are open.
  void SetMaxOpenFiles(int count);
  // Another run holds the file: creating it fails with 5 and changes nothing.
  void HoldForAnotherRun(std::string_view name);

  // --- Inspection ---------------------------------------------------------
  bool Exists(std::string_view name);
  // The file's bytes; a missing file or a directory fails the test.
  std::string FileBytes(std::string_view name);
  std::uint8_t Attributes(std::string_view name);
  // Every name the run asked to open for reading, as it gave it, in order,
  // also those that did not open.
  const std::vector<std::string>& FilesRead() const { return filesRead_; }
  // Every name the run searched for with FindFirst, as it gave it, in order.
  const std::vector<std::string>& Searches() const { return searches_; }
  const std::string& ConsoleBytes() const { return console_; }
  // The console bytes as they came, one text per successful write.
  const std::vector<std::string>& ConsoleWrites() const { return consoleWrites_; }
  // The console bytes split at CR LF; a last line without CR LF is kept.
  std::vector<std::string> ConsoleLines() const;
  // What went to standard error, and the same split at CR LF.
  const std::string& ErrorBytes() const { return errors_; }
  std::vector<std::string> ErrorLines() const;
  const std::vector<ChildRun>& ChildRuns() const { return childRuns_; }
  int SwapHandlerCalls() const { return swapHandlerCalls_; }
  bool HandlersAreOwn() const { return fOwnHandlers_; }
  int TrimHeapCalls() const { return trimHeapCalls_; }
  std::size_t PeakBlockBytes() const { return peakBlockBytes_; }
  int OpenFileCount() const { return static_cast<int>(openFiles_.size()); }
  // The ReadWholeFile calls begun so far, from any thread.
  int WholeReadsBegun() const { return wholeReadsBegun_.load(); }
  // Yes once a ReadWholeFile of this name has begun, on any thread, since
  // the machine was made or last forgot them.
  bool WholeReadBegunOf(std::string_view name);
  void ForgetWholeReadNames();
  // Service calls so far, counted as BreakAtServiceCall counts them.
  int ServiceCalls() const { return serviceCalls_; }
  BreakOutcome Break() const { return breakOutcome_; }
  std::optional<std::uint8_t> ExitCode() const { return exitCode_; }
  // What went wrong in the use of the machine, in order; empty when nothing.
  const std::vector<std::string>& Defects() const { return defects_; }
  // The defects so far, which the machine then forgets.
  std::vector<std::string> TakeDefects();
  // A defect found by a check outside the machine (a second run of the
  // same case that told something else).
  void AddDefect(std::string what) { Defect(std::move(what)); }

  // --- Running ------------------------------------------------------------
  // Runs the body, a run (or a piece of one) built over this machine, and
  // returns the exit code the run ended with. A body that returns without
  // ending the run is a defect and gives -1. Terminate ends the run as the
  // host's ends the process: nothing of the run goes on, and a service
  // called after it is a defect.
  int RunToEnd(const std::function<void()>& body);

  // --- dos::Machine ---------------------------------------------------------
  int ParamCount() const override;
  std::string ParamStr(int index) const override;
  bool ParamsCarried() const override { return fParamsCarried_; }
  Error WriteConsole(std::string_view bytes) override;
  void WriteStandardError(std::string_view bytes) override;
  Error OpenForRead(std::string_view name, Handle& handle) override;
  Error CreateForWrite(std::string_view name, Handle& handle) override;
  Error ReadFile(Handle handle, char* buffer, std::size_t size, std::size_t& got) override;
  Error WriteFile(Handle handle, const char* bytes, std::size_t size) override;
  Error CloseFile(Handle handle) override;
  Error ReadWholeFile(std::string_view name, char* buffer, std::size_t room,
                      std::size_t& size) override;
  bool ReadFilePiece(std::string_view name, std::uint64_t offset, char* buffer, std::size_t room,
                     std::size_t& size) override;
  Error EraseFile(std::string_view name) override;
  bool IsSameFile(std::string_view name, std::string_view other) override;
  Error FindFirst(std::string_view name, std::uint8_t attributes, std::string& entryName) override;
  Error ListDirectory(std::string_view directory, std::size_t limit,
                      std::vector<ListedEntry>& entries) override;
  PathCapacities Capacities() const override { return capacities_; }
  char CurrentDrive() override;
  Error CurrentDirectory(char drive, std::string& path) override;
  std::vector<std::string> Environment() override;
  std::string CompanionArchiverDirectory() override;
  Error Execute(std::string_view program, std::string_view tail, int& exitStatus) override;
  void SwapHandlers() override;
  void SetBreakHandler(BreakHandler handler, void* data) override;
  void* AllocateBlock(std::size_t bytes) override;
  void FreeBlock(void* block, std::size_t bytes) override;
  // The bytes held in blocks now.
  std::size_t BlockBytes() const { return blockBytes_; }
  void TrimHeap() override;
  int StartWorkers(WorkerTask& task) override;
  void StopWorkers() override;
  [[noreturn]] void Terminate(std::uint8_t exitCode) override;

 private:
  struct OpenFile {
    std::shared_ptr<Node> node;
    Drive* drive = nullptr;
    bool fWrite = false;
    std::size_t position = 0;
  };

  // Counts a service call and delivers a break due at it.
  void Service();
  // Throws std::bad_alloc when name is where RunOutOfMemoryAt asked for it.
  void RunOutOfMemoryIfAt(std::string_view name);
  void Defect(std::string what);
  // Where a set-up name leads (its drive made when missing), by the name
  // alone; fails the test when it leads nowhere.
  bool LocateForSetUp(std::string_view name, Location& where);
  // The same, for an entry that must exist.
  bool FindForSetUp(std::string_view name, Location& where);
  std::shared_ptr<Node> NodeForSetUp(std::string_view name);
  Handle Open(std::shared_ptr<Node> node, Drive* drive, bool fWrite);
  // The open file of the handle, or null with the error to return.
  OpenFile* FindOpen(Handle handle, Error& error);

  Disk disk_;
  std::vector<std::string> environment_;
  std::vector<std::string> params_;
  std::string programName_ = "C:\\TALYPACK.EXE";
  bool fParamsCarried_ = true;
  PathCapacities capacities_ = kDosCapacities;
  ChildResult childResult_;

  std::map<Handle, OpenFile> openFiles_;
  int maxOpenFiles_ = 15;
  std::vector<std::shared_ptr<Node>> heldByOthers_;

  std::string console_;
  std::string errors_;
  std::string companionDirectory_;
  std::vector<std::string> consoleWrites_;
  std::optional<std::size_t> consoleRoom_;

  std::map<void*, std::size_t> blocks_;
  std::size_t blockBytes_ = 0;
  std::size_t peakBlockBytes_ = 0;
  std::optional<std::size_t> memoryBudget_;
  std::optional<std::string> outOfMemoryAt_;
  int trimHeapCalls_ = 0;

  bool fOwnHandlers_ = true;
  int swapHandlerCalls_ = 0;
  BreakHandler breakHandler_ = nullptr;
  void* breakData_ = nullptr;
  std::optional<int> breakAt_;
  BreakOutcome breakOutcome_ = BreakOutcome::kNotRaised;
  int serviceCalls_ = 0;
  bool fInChild_ = false;  // the child's own disk activity is not the run's

  // The workers: their task, threads and memory. Their reads of the disk
  // go one at a time, behind wholeReadLock_; the run changes the disk
  // only while no worker runs.
  int workerCount_ = 0;
  WorkerTask* task_ = nullptr;
  std::vector<std::thread> workers_;
  void* workerMemory_ = nullptr;
  std::mutex wholeReadLock_;
  std::atomic<int> wholeReadsBegun_{0};
  std::set<std::string, std::less<>> wholeReadNames_;
  std::chrono::microseconds readAheadCost_{0};
  std::string heldRead_;
  bool fReadReleased_ = false;
  std::condition_variable readReleased_;
  std::vector<std::string> filesRead_;
  std::vector<std::string> searches_;
  std::vector<ChildRun> childRuns_;
  std::optional<std::uint8_t> exitCode_;
  std::vector<std::string> defects_;
};

}  // namespace dos::sim
