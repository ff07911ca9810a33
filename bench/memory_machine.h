// A DOS machine held in memory for the micro-benchmarks: files to read,
// blocks from the C heap, a console that swallows its bytes. It measures the
// tool's own work without the cost of a real file system.
#pragma once

#include <map>
#include <string>

#include "platform/dos.h"

namespace bench {

class MemoryMachine : public dos::Machine {
 public:
  // Files that OpenForRead finds, by their DOS name.
  std::map<std::string, std::string, std::less<>> files;

  int ParamCount() const override { return 0; }
  std::string ParamStr(int) const override { return {}; }
  bool ParamsCarried() const override { return true; }
  dos::Error WriteConsole(std::string_view) override { return dos::kOk; }
  void WriteStandardError(std::string_view) override {}
  dos::Error OpenForRead(std::string_view name, dos::Handle& handle) override;
  dos::Error CreateForWrite(std::string_view, dos::Handle&) override { return dos::kAccessDenied; }
  dos::Error ReadFile(dos::Handle handle, char* buffer, std::size_t size,
                      std::size_t& got) override;
  dos::Error WriteFile(dos::Handle, const char*, std::size_t) override {
    return dos::kWriteIncomplete;
  }
  dos::Error CloseFile(dos::Handle) override;
  dos::Error ReadWholeFile(std::string_view, char*, std::size_t room, std::size_t& size) override {
    size = room;  // every file is the run's to read
    return dos::kOk;
  }
  dos::Error EraseFile(std::string_view) override { return dos::kFileNotFound; }
  bool IsSameFile(std::string_view, std::string_view) override { return false; }
  dos::Error FindFirst(std::string_view, std::uint8_t, std::string&) override {
    return dos::kFileNotFound;
  }
  dos::Error ListDirectory(std::string_view, std::size_t,
                           std::vector<dos::ListedEntry>& entries) override {
    entries.clear();
    return dos::kOk;
  }
  dos::PathCapacities Capacities() const override { return dos::kDosCapacities; }
  char CurrentDrive() override { return 'C'; }
  dos::Error CurrentDirectory(char, std::string& path) override {
    path.clear();
    return dos::kOk;
  }
  std::vector<std::string> Environment() override { return {}; }
  std::string CompanionArchiverDirectory() override { return {}; }
  dos::Error Execute(std::string_view, std::string_view, int&) override {
    return dos::kFileNotFound;
  }
  void SwapHandlers() override {}
  void SetBreakHandler(dos::BreakHandler, void*) override {}
  void* AllocateBlock(std::size_t bytes) override;
  void FreeBlock(void* block, std::size_t bytes) override;
  void TrimHeap() override {}
  [[noreturn]] void Terminate(std::uint8_t exitCode) override;

 private:
  const std::string* open_ = nullptr;  // one file open at a time
  std::size_t offset_ = 0;
};

}  // namespace bench
