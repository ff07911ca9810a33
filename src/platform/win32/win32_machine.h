// The DOS services on Windows, a thin layer over the native calls, since
// Windows already has DOS's names, drives and line ends: the raw command
// line as the command tail, names and console bytes in the OEM code page,
// Windows error codes as DOS error numbers, the console's Ctrl-C as the
// break key.
#pragma once

#include <string>
#include <vector>

#include "platform/break_ledger.h"
#include "platform/dos.h"
#include "platform/win32/console_break.h"
#include "platform/win32/worker_threads.h"

namespace dos::win32 {

class Win32Machine : public Machine {
 public:
  // Takes the command tail from the process's own command line.
  Win32Machine();
  // Takes it from the command line given, as Windows would hand it over.
  explicit Win32Machine(std::wstring_view commandLine);
  ~Win32Machine() override;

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

 private:
  // Hands a break marked since the last call to the run's break handler.
  void PollBreak();
  // The Windows handle of the named file opened to read or to write, as
  // every open of the machine makes it; safe on any thread.
  static Error OpenHostFile(std::string_view name, bool forWriting, void*& host);
  Error Open(std::string_view name, bool forWriting, Handle& handle);
  // The Windows handle behind a DOS handle, or nullptr.
  void* HostHandle(Handle handle) const;
  Error WriteAll(void* host, const char* bytes, std::size_t size);

  std::vector<std::string> params_;
  bool fParamsCarried_ = true;
  // The Windows handles of the open files: DOS handle kFirstHandle + i is
  // files_[i], nullptr once closed.
  std::vector<void*> files_;
  std::vector<bool> fCreated_;  // beside files_: the handle's file was created
  // A created file's handle, kept open after its close as the run's hold on
  // the file, until the run erases it or ends.
  std::vector<void*> holds_;
  ConsoleBreak break_;
  BreakLedger breaks_;
  WorkerThreads workers_;
  void* standardError_ = nullptr;  // the standard error handle, when it was one at start
};

}  // namespace dos::win32
