#include "platform/posix/worker_threads.h"

#include <malloc.h>
#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <utility>

namespace dos::posix {

namespace {

// Workers call the task and the name lookup, no deeper; but a thread
// checker keeps its own thread state on the stack, some 900 KiB. A whole
// number of pages; only what is used takes memory.
constexpr std::size_t kStackBytes = 1024 * 1024;
// Under a memory limit, the workers' block is at most this part of what the
// limit leaves.
constexpr std::size_t kShareOfMemoryLeft = 16;
#if defined(__SANITIZE_THREAD__)
// A thread checker keeps one record per descriptor number for the whole
// process, and takes one number open in two tables for a race: under it
// the workers share the run's table.
constexpr bool kOwnDescriptorTables = false;
#else
constexpr bool kOwnDescriptorTables = true;
#endif

// The memory the process may still map: what the lower of its two limits
// leaves, the address-space limit above all it maps and the data limit
// above its private writable mappings (the heap, the list's blocks, the
// workers' block); the largest value when it has neither.
std::size_t MemoryLeft() {
  std::size_t left = SIZE_MAX;
  std::size_t mappedPages = 0;
  std::size_t dataPages = 0;
  if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
    // size resident shared text lib data: all pages mapped, and in data
    // the private writable ones with the stack.
    std::size_t unused = 0;
    if (std::fscanf(statm, "%zu %zu %zu %zu %zu %zu", &mappedPages, &unused, &unused, &unused,
                    &unused, &dataPages) != 6) {
      mappedPages = dataPages = 0;
    }
    std::fclose(statm);
  }
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  for (auto [resource, pages] : {std::pair{RLIMIT_AS, mappedPages}, {RLIMIT_DATA, dataPages}}) {
    struct rlimit limit;
    if (getrlimit(resource, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) continue;
    std::size_t used = pages * page;
    left = std::min<std::size_t>(left, limit.rlim_cur > used ? limit.rlim_cur - used : 0);
  }
  return left;
}

}  // namespace

int WorkerThreads::WorkersForThisProcess() {
  cpu_set_t cpus;
  int cores = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? CPU_COUNT(&cpus) : 1;
  return std::clamp(cores - 1, 0, kMostWorkers);
}

// The block: the workers' stacks first (each with a guard page below it),
// then the task's memory.
std::size_t WorkerThreads::BlockBytes(int workers) const {
  return static_cast<std::size_t>(workers) * kStackBytes + task_->MemoryFor(workers);
}

int WorkerThreads::Start(WorkerTask& task) {
  if (block_ != nullptr) return 0;
  task_ = &task;
  int planned = WorkersForThisProcess();
  // Under a limit of the address space or of the data the workers take a
  // small part of what it leaves, or do not start: close to the limit, the
  // heap's own reserves would differ from those of a run without them, and
  // so would the run's ending. What the list needs later still has the
  // workers' memory first (Stop).
  std::size_t left = MemoryLeft();
  while (planned > 0 && BlockBytes(planned) > left / kShareOfMemoryLeft) --planned;
  // As many workers as there is memory for, fewer when there is not.
  for (int workers = planned; workers > 0 && block_ == nullptr; --workers) {
    void* block = mmap(nullptr, BlockBytes(workers), PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (block == MAP_FAILED) continue;
    block_ = block;
    blockBytes_ = BlockBytes(workers);
    planned = workers;
  }
  if (block_ == nullptr) return 0;
  char* stacks = static_cast<char*>(block_);
  task.Begin(stacks + static_cast<std::size_t>(planned) * kStackBytes, planned);
  // The workers' own allocations (the name lookup's) come from the one heap
  // of the process: a heap of their own would reserve address space that
  // the run's list may need.
  mallopt(M_ARENA_MAX, 1);
  // The workers take no signal: a break reaches the run's own thread, where
  // it ends a blocking call early.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  pthread_sigmask(SIG_SETMASK, &all, &before);
  long page = sysconf(_SC_PAGESIZE);
  for (int i = 0; i < planned; ++i) {
    Worker& worker = workers_[static_cast<std::size_t>(workerCount_)];
    worker.owner = this;
    worker.number = workerCount_;
    // The stack lies in the block, so that Stop gives it back with the rest.
    char* stack = stacks + static_cast<std::size_t>(workerCount_) * kStackBytes;
    mprotect(stack, static_cast<std::size_t>(page), PROT_NONE);
    pthread_attr_t attributes;
    if (pthread_attr_init(&attributes) != 0) break;
    int made = pthread_attr_setstack(&attributes, stack + page, kStackBytes - page);
    if (made == 0) made = pthread_create(&worker.thread, &attributes, Serve, &worker);
    pthread_attr_destroy(&attributes);
    // No thread, or no memory for one: fewer workers, or none.
    if (made != 0) break;
    ++workerCount_;
  }
  pthread_sigmask(SIG_SETMASK, &before, nullptr);
  int started = workerCount_;
  if (started == 0) Stop();
  return started;
}

void* WorkerThreads::Serve(void* worker) {
  auto& self = *static_cast<Worker*>(worker);
  WorkerThreads& owner = *self.owner;
  // A descriptor table of the worker's own: in a shared one every open and
  // close takes the table's one lock, which the workers' reads would queue
  // on. The copy holds what was open when the worker started (the console,
  // the main source), each kept open until the worker ends, which it does
  // before any child runs; a worker that cannot have one shares the run's.
  if (kOwnDescriptorTables) unshare(CLONE_FILES);
  owner.hook_(self.number, owner.hookData_);
  owner.task_->Serve(self.number);
  return nullptr;
}

void WorkerThreads::Stop() {
  if (block_ == nullptr) return;
  task_->Quit();
  for (int i = 0; i < workerCount_; ++i) {
    pthread_join(workers_[static_cast<std::size_t>(i)].thread, nullptr);
  }
  workerCount_ = 0;
  munmap(block_, blockBytes_);
  // What the workers' lookups left free at the top of the heap goes too.
  malloc_trim(0);
  block_ = nullptr;
  task_ = nullptr;
}

}  // namespace dos::posix
