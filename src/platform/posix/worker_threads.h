// The worker threads of the POSIX host: how many a process has, the one
// block of memory they get with their task (their stacks in it), and the
// signals they never take.
#pragma once

#include <pthread.h>

#include <array>
#include <atomic>
#include <cstddef>

#include "platform/dos.h"

namespace dos::posix {

class WorkerThreads {
 public:
  // Each worker opens and closes files in a descriptor table of its own,
  // so that workers never wait on one another's opens: the scan's reads
  // grow with the cores up to about ten (bench/README.md), and a few more
  // cost only their memory.
  static constexpr int kMostWorkers = 16;
  // Runs first on each worker thread, with its number, before the task.
  using StartHook = void (*)(int worker, void* data);

  WorkerThreads(StartHook hook, void* data) : hook_(hook), hookData_(data) {}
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
  // Yes while workers hold memory that Stop would give back.
  bool Running() const { return block_ != nullptr; }

  // A worker found no memory on the heap: the run then stops them all
  // before it takes more itself.
  void NoteStarved() { fStarved_.store(true); }
  bool Starved() const { return fStarved_.load(); }

 private:
  struct Worker {
    WorkerThreads* owner = nullptr;
    int number = 0;
    pthread_t thread{};
  };
  static void* Serve(void* worker);
  std::size_t BlockBytes(int workers) const;

  StartHook hook_;
  void* hookData_;
  WorkerTask* task_ = nullptr;
  void* block_ = nullptr;
  std::size_t blockBytes_ = 0;
  std::array<Worker, kMostWorkers> workers_;
  int workerCount_ = 0;
  std::atomic<bool> fStarved_{false};
};

}  // namespace dos::posix
