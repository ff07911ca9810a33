// The DOS services on a POSIX host: DOS names mapped onto the file system
// without regard to letter case, errno values as DOS error numbers, the
// command tail built from the arguments, SIGINT (and SIGTERM, SIGHUP) as
// the break key. The console (console_output), the worker threads
// (worker_threads) and the installation's own archiver (installation) have
// files of their own.
#pragma once

#include <string>
#include <vector>

#include "platform/break_ledger.h"
#include "platform/dos.h"
#include "platform/posix/console_output.h"
#include "platform/posix/directory_cache.h"
#include "platform/posix/file_holds.h"
#include "platform/posix/signal_state.h"
#include "platform/posix/worker_threads.h"

namespace dos::posix {

class PosixMachine : public Machine {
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
  Error ReadWholeFile(std::string_view name, char* buffer, std::size_t room,
                      std::size_t& size) override;
  bool ReadFilePiece(std::string_view name, std::uint64_t offset, char* buffer, std::size_t room,
                     std::size_t& size) override;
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
  void TrimHeap() override;
  int StartWorkers(WorkerTask& task) override;
  void StopWorkers() override;

  [[noreturn]] void Terminate(std::uint8_t exitCode) override;

  // The directories this machine has read for its name lookup.
  DirectoryCache& Listings() { return listings_; }

 private:
  // Hands a break raised since the last call to the run's break handler.
  void PollBreak();
  // The entries of the directory, in the order the disk keeps them, as
  // KeepAmongFirst keeps them.
  Error ReadDirectory(const std::string& hostPath, std::size_t limit,
                      std::vector<ListedEntry>& entries);
  std::string programName_;
  std::vector<std::string> params_;
  bool fParamsCarried_ = true;
  FileHolds holds_;
  SignalState signals_;
  BreakLedger breaks_;
  ConsoleOutput console_{breaks_};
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
  // The run's first lookups of names in other case than on disk need the
  // current directory's listing: the first worker reads it while the run
  // reads its main source.
  static void ListCurrentDirectory(int worker, void* machine);
  WorkerThreads workers_{ListCurrentDirectory, this};
};

}  // namespace dos::posix
