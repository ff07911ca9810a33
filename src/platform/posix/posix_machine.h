// The DOS services on a POSIX host: DOS names mapped onto the file system
// without regard to letter case, errno values as DOS error numbers, the
// command tail built from the arguments, SIGINT as the break key.
#pragma once

#include <string>
#include <vector>

#include "platform/dos.h"
#include "platform/posix/file_holds.h"
#include "platform/posix/signal_state.h"

namespace dos::posix {

class PosixMachine final : public Machine {
 public:
  PosixMachine(int argc, char** argv);

  int ParamCount() const override;
  std::string ParamStr(int index) const override;
  bool ParamsCarried() const override;

  Error WriteConsole(std::string_view bytes) override;

  Error OpenForRead(std::string_view name, Handle& handle) override;
  Error CreateForWrite(std::string_view name, Handle& handle) override;
  Error ReadFile(Handle handle, char* buffer, std::size_t size, std::size_t& got) override;
  Error WriteFile(Handle handle, const char* bytes, std::size_t size) override;
  Error CloseFile(Handle handle) override;
  Error EraseFile(std::string_view name) override;
  bool IsSameFile(std::string_view name, std::string_view other) override;
  Error FindFirst(std::string_view name, std::uint8_t attributes, std::string& entryName) override;

  PathCapacities Capacities() const override;
  char CurrentDrive() override;
  Error CurrentDirectory(char drive, std::string& path) override;
  std::vector<std::string> Environment() override;

  Error Execute(std::string_view program, std::string_view tail, int& exitStatus) override;
  void SwapHandlers() override;
  void SetBreakHandler(BreakHandler handler, void* data) override;

  void* AllocateBlock(std::size_t bytes) override;
  void FreeBlock(void* block, std::size_t bytes) override;
  std::size_t BlockBytes() const override;
  void TrimHeap() override;

  [[noreturn]] void Terminate(std::uint8_t exitCode) override;

 private:
  // Hands a break raised since the last call to the run's break handler.
  void PollBreak();
  Error WriteAll(int fd, const char* bytes, std::size_t size);
  // Waits until the descriptor is ready for the events (a descriptor set
  // non-blocking by someone else, such as a console shared with a child).
  void AwaitReady(int fd, short events);

  std::string programName_;
  std::vector<std::string> params_;
  bool fParamsCarried_ = true;
  FileHolds holds_;
  SignalState signals_;
  BreakHandler breakHandler_ = nullptr;
  void* breakData_ = nullptr;
  std::size_t blockBytes_ = 0;
};

}  // namespace dos::posix
