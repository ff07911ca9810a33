#include "platform/win32/worker_threads.h"

#include <algorithm>
#include <bit>

#include "platform/win32/windows_api.h"

namespace dos::win32 {

namespace {

// Workers call the task and no deeper than a file read: a small stack,
// reserved rather than the program's default.
constexpr std::size_t kStackBytes = 256 * 1024;

}  // namespace

int WorkerThreads::WorkersForThisProcess() {
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  int cores = GetProcessAffinityMask(GetCurrentProcess(), &process, &system) != 0
                  ? std::popcount(static_cast<unsigned long long>(process))
                  : 1;
  return std::clamp(cores - 1, 0, kMostWorkers);
}

int WorkerThreads::Start(WorkerTask& task) {
  if (block_ != nullptr) return 0;
  task_ = &task;
  // As many workers as there is memory for, fewer when there is not.
  int planned = WorkersForThisProcess();
  for (; planned > 0 && block_ == nullptr; --planned) {
    block_ =
        VirtualAlloc(nullptr, task.MemoryFor(planned), MEM_RESERVE | MEM_COMMIT, PAGE_READWRITE);
    if (block_ != nullptr) break;
  }
  if (block_ == nullptr) return 0;
  task.Begin(block_, planned);
  for (int i = 0; i < planned; ++i) {
    Worker& worker = workers_[static_cast<std::size_t>(workerCount_)];
    worker.owner = this;
    worker.number = workerCount_;
    worker.thread = CreateThread(nullptr, kStackBytes, Serve, &worker,
                                 STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    // No thread, or no memory for one: fewer workers, or none.
    if (worker.thread == nullptr) break;
    ++workerCount_;
  }
  int started = workerCount_;
  if (started == 0) Stop();
  return started;
}

unsigned long __stdcall WorkerThreads::Serve(void* worker) {
  auto& self = *static_cast<Worker*>(worker);
  self.owner->task_->Serve(self.number);
  return 0;
}

void WorkerThreads::Stop() {
  if (block_ == nullptr) return;
  task_->Quit();
  for (int i = 0; i < workerCount_; ++i) {
    HANDLE thread = workers_[static_cast<std::size_t>(i)].thread;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
  }
  workerCount_ = 0;
  VirtualFree(block_, 0, MEM_RELEASE);
  block_ = nullptr;
  task_ = nullptr;
}

}  // namespace dos::win32
