// The worker threads of the Windows host: how many a process has, and the
// one block of memory they get with their task.
#pragma once

#include <array>
#include <cstddef>

#include "platform/dos.h"

namespace dos::win32 {

class WorkerThreads {
 public:
  static constexpr int kMostWorkers = 4;

  WorkerThreads() = default;
  ~WorkerThreads() { Stop(); }
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // None on one core, else one fewer than the cores the process may run
  // on, at most kMostWorkers.
  static int WorkersForThisProcess();

  // Starts the task's workers, as Machine::StartWorkers says; the number
  // started.
  int Start(WorkerTask& task);
  // Ends them and gives their memory back, when they run.
  void Stop();
  bool Running() const { return block_ != nullptr; }

 private:
  struct Worker {
    WorkerThreads* owner = nullptr;
    int number = 0;
    void* thread = nullptr;
  };
  static unsigned long __stdcall Serve(void* worker);

  WorkerTask* task_ = nullptr;
  void* block_ = nullptr;
  std::array<Worker, kMostWorkers> workers_;
  int workerCount_ = 0;
};

}  // namespace dos::win32
