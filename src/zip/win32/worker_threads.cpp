/*
 * Runs the workers on Windows threads: Start gives each thread a record with its own copy of the
 * work, RunWork calls that copy, and JoinAll waits for the threads before it lets the records go.
 */
#include "zip/worker_threads.h"

#include <bit>

#include "platform/win32/windows_api.h"

namespace talyzip::host {
namespace {

DWORD WINAPI RunWork(void* work) {
  (*static_cast<std::function<void()>*>(work))();
  return 0;
}

}  // namespace

struct WorkerThreads::Thread {
  std::function<void()> work;
  HANDLE handle = nullptr;
};

unsigned UsableProcessors() {
  DWORD_PTR process = 0, system = 0;
  if (!GetProcessAffinityMask(GetCurrentProcess(), &process, &system) || process == 0) return 1;
  // One bit stands for one processor: a mask of binary 1011 gives 3.
  return static_cast<unsigned>(std::popcount(static_cast<unsigned long long>(process)));
}

unsigned WorkerThreads::Start(unsigned count, const std::function<void()>& work) {
  for (unsigned t = 0; t < count; ++t) {
    auto thread = std::make_unique<Thread>();
    thread->work = work;
    // The size is what the thread reserves, not what it commits at once.
    thread->handle = CreateThread(nullptr, kWorkerStackBytes, RunWork, &thread->work,
                                  STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr);
    if (thread->handle == nullptr) break;
    // Only a started thread is recorded, so JoinAll meets no null handle. The record stays at its
    // address when the vector grows, which the thread's pointer to work relies on.
    threads_.push_back(std::move(thread));
  }
  return static_cast<unsigned>(threads_.size());
}

void WorkerThreads::JoinAll() {
  for (const std::unique_ptr<Thread>& thread : threads_) {
    WaitForSingleObject(thread->handle, INFINITE);
    CloseHandle(thread->handle);
  }
  threads_.clear();
}

WorkerThreads::WorkerThreads() = default;
WorkerThreads::~WorkerThreads() { JoinAll(); }

}  // namespace talyzip::host
