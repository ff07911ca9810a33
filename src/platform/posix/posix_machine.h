// The DOS services on a POSIX host: DOS names mapped onto the file system
// without regard to letter case, errno values as DOS error numbers, the
// command tail built from the arguments, SIGINT (and SIGTERM, SIGHUP) as
// the break key.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/posix/directory_cache.h"
#include "platform/posix/file_holds.h"
#include "platform/posix/scan_ahead.h"
#include "platform/posix/signal_state.h"

namespace dos::posix {

class PosixMachine final : public Machine {
 public:
  PosixMachine(int argc, char** argv);

  int ParamCount() const override;
  std::string ParamStr(int index) const override;
  bool ParamsCarried() const override;

  Error WriteConsole(std::string_view bytes) override;
  Error FlushConsole() override;
  void WriteStandardError(std::string_view bytes) override;

  Error OpenForRead(std::string_view name, Handle& handle) override;
  Error CreateForWrite(std::string_view name, Handle& handle) override;
  Error ReadFile(Handle handle, char* buffer, std::size_t size, std::size_t& got) override;
  Error WriteFile(Handle handle, const char* bytes, std::size_t size) override;
  Error CloseFile(Handle handle) override;
  bool HintReadSoon(std::string_view name) override;
  void ScanAheadWith(FileScanner scanner) override;
  bool TakeScanned(std::string_view name, ScanRecord& record) override;
  Error EraseFile(std::string_view name) override;
  bool IsSameFile(std::string_view name, std::string_view other) override;
  Error FindFirst(std::string_view name, std::uint8_t attributes, std::string& entryName) override;
  Error ListDirectory(std::string_view directory, std::size_t limit,
                      std::vector<ListedEntry>& entries) override;

  PathCapacities Capacities() const override;
  char CurrentDrive() override;
  Error CurrentDirectory(char drive, std::string& path) override;
  std::vector<std::string> Environment() override;
  std::string CompanionArchiverDirectory() override;

  Error Execute(std::string_view program, std::string_view tail, int& exitStatus) override;
  void SwapHandlers() override;
  void SetBreakHandler(BreakHandler handler, void* data) override;

  void* AllocateBlock(std::size_t bytes) override;
  void FreeBlock(void* block, std::size_t bytes) override;
  std::size_t BlockBytes() const override;
  void TrimHeap() override;

  [[noreturn]] void Terminate(std::uint8_t exitCode) override;

  // The directories this machine has read for its name lookup.
  DirectoryCache& Listings() { return listings_; }

 private:
  // Hands a break raised since the last call to the run's break handler.
  void PollBreak();
  // The same, for a console write or wait that a signal interrupted: a break
  // ends the wait even when no handler takes it.
  void PollBreakInConsoleWait();
  // Yes when the console on fd (standard output or error) can take bytes
  // now without a wait.
  bool TakesAtOnce(int fd);
  Error WriteAll(int fd, const char* bytes, std::size_t size);
  // Writes bytes[done..size), counting in done what is written: a break that
  // ends the run during the write finds there where the rest begins.
  Error WriteFrom(int fd, const char* bytes, std::size_t size, std::size_t& done);
  // Waits until the descriptor is ready for the events (a descriptor set
  // non-blocking by someone else, such as a console shared with a child).
  void AwaitReady(int fd, short events);
  // Writes the gathered console bytes not written yet.
  Error WriteBatch();
  // Before the run may wait (on a FIFO, a worker, a child): what is
  // gathered goes out, its failure told by the next call. A plain file or a
  // directory is read without a flush: its reads do not wait on anyone, and
  // a flush per file would be a write per file.
  void FlushBeforeWaiting();

  std::string programName_;
  std::vector<std::string> params_;
  bool fParamsCarried_ = true;
  FileHolds holds_;
  SignalState signals_;
  BreakHandler breakHandler_ = nullptr;
  void* breakData_ = nullptr;
  std::size_t blockBytes_ = 0;
  // When standard output is not a terminal, console lines are gathered into
  // writes of up to kBatchBytes, none held longer than kBatchAge while the
  // run makes lines: a pipe then wakes its reader once per batch, not once
  // per line. On a terminal each line goes out as it is made.
  static constexpr std::size_t kBatchBytes = 32 * 1024;
  static constexpr std::chrono::milliseconds kBatchAge{100};
  bool fGatherConsole_;
  bool fStandardErrorOpen_;  // descriptor 2 was open when the run started
  std::string batch_;
  std::size_t batchWritten_ = 0;
  std::chrono::steady_clock::time_point batchSince_;
  // A break has come: from then on the console is never waited for, so that
  // a console nobody reads cannot hold the run's end.
  bool fBreakCame_ = false;
  // A failed console write, told by every later console call; told to no
  // one yet, it is the exit code.
  Error consoleError_ = kOk;
  bool fConsoleErrorTold_ = false;
  // The directories read for the name lookup, for the run and its workers.
  DirectoryCache listings_;
  // The descriptors open for reading, and what is known of them.
  struct ReadDescriptor {
    Handle handle;
    bool fPlain;
    bool fAtEnd;  // a plain file whose end a short read has shown
  };
  ReadDescriptor* ReadDescriptorOf(Handle handle);
  std::vector<ReadDescriptor> readDescriptors_;
  ScanAhead scanAhead_{listings_, ScanAhead::WorkersForThisProcess()};
};

}  // namespace dos::posix
