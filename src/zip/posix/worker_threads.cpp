#include "zip/worker_threads.h"

#include <pthread.h>
#include <sched.h>

namespace talyzip::host {
namespace {

#if defined(__SANITIZE_THREAD__)
// A thread checker keeps one record per descriptor number for the whole
// process: under it the workers share the run's table.
constexpr bool kOwnDescriptorTables = false;
#else
constexpr bool kOwnDescriptorTables = true;
#endif

void* RunWork(void* work) {
  // A descriptor table of the worker's own: in a shared one every open and
  // close of the files read takes the table's one lock, which the workers
  // would queue on. The copy holds what was open when the worker started,
  // each kept open until it ends with the pipeline; a worker that cannot
  // have one shares the run's.
  if (kOwnDescriptorTables) unshare(CLONE_FILES);
  (*static_cast<std::function<void()>*>(work))();
  return nullptr;
}

}  // namespace

struct WorkerThreads::Thread {
  std::function<void()> work;
  pthread_t id{};
};

unsigned UsableProcessors() {
  cpu_set_t cpus;
  CPU_ZERO(&cpus);
  if (sched_getaffinity(0, sizeof cpus, &cpus) != 0) return 1;
  const int count = CPU_COUNT(&cpus);
  return count > 0 ? static_cast<unsigned>(count) : 1;
}

unsigned WorkerThreads::Start(unsigned count, const std::function<void()>& work) {
  pthread_attr_t attributes;
  if (pthread_attr_init(&attributes) != 0) return 0;
  pthread_attr_setstacksize(&attributes, kWorkerStackBytes);
  for (unsigned t = 0; t < count; ++t) {
    auto thread = std::make_unique<Thread>();
    thread->work = work;
    if (pthread_create(&thread->id, &attributes, RunWork, &thread->work) != 0) break;
    threads_.push_back(std::move(thread));
  }
  pthread_attr_destroy(&attributes);
  return static_cast<unsigned>(threads_.size());
}

void WorkerThreads::JoinAll() {
  for (const std::unique_ptr<Thread>& thread : threads_) pthread_join(thread->id, nullptr);
  threads_.clear();
}

WorkerThreads::WorkerThreads() = default;
WorkerThreads::~WorkerThreads() { JoinAll(); }

}  // namespace talyzip::host
