#include "zip/worker_threads.h"

#include <pthread.h>
#include <sched.h>

namespace talyzip::host {
namespace {

void* RunWork(void* work) {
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
