// The threads talyzip's workers run on, started as the host allows: one per
// processor this process may run on, each with a small stack, so that an
// address-space limit too tight for the default stacks of every processor
// still lets some start, and a thread the host refuses is simply not there.
#pragma once

#include <functional>
#include <memory>
#include <vector>

namespace talyzip::host {

// The processors this process may run on (its affinity, as taskset or a
// job object sets it), at least 1.
unsigned UsableProcessors();

class WorkerThreads {
 public:
  WorkerThreads();
  ~WorkerThreads();  // joins every thread
  WorkerThreads(const WorkerThreads&) = delete;
  WorkerThreads& operator=(const WorkerThreads&) = delete;

  // Starts up to count threads, each running work, and stops at the first
  // the host cannot start. The number running (0 when not even one could
  // start).
  unsigned Start(unsigned count, const std::function<void()>& work);
  void JoinAll();

 private:
  struct Thread;  // each host's own
  std::vector<std::unique_ptr<Thread>> threads_;
};

// What a worker's stack holds is a few frames of the pipeline and of the
// deflaters, whose state lives on the heap.
inline constexpr std::size_t kWorkerStackBytes = 256 * 1024;

}  // namespace talyzip::host
