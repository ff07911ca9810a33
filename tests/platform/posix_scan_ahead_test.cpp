// The scan ahead over the POSIX host, with its worker threads: idle
// workers are woken for every batch of hints. The machine counts the
// workers' reads, so that the test takes nothing until a batch is read.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "base/context.h"
#include "platform/posix/worker_threads.h"
#include "platform/posix_world.h"
#include "scan/scan_ahead.h"

namespace posix_test {
namespace {

class CountingMachine final : public dos::posix::PosixMachine {
 public:
  CountingMachine() : PosixMachine(1, const_cast<char**>(kArguments)) {}

  dos::Error ReadWholeFile(std::string_view name, char* buffer, std::size_t room,
                           std::size_t& size) override {
    ++reads;
    return PosixMachine::ReadWholeFile(name, buffer, room, size);
  }

  std::atomic<int> reads{0};

 private:
  static constexpr const char* kArguments[] = {"talypack", nullptr};
};

void SpinMicroseconds(int microseconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
  while (std::chrono::steady_clock::now() < until) {
  }
}

// As the test of the ring over the simulated machine (tests/scan), over the
// host's own reads and threads: each batch, its second half hinted about
// when the workers that took the first go to sleep, must be read by the
// workers but for the few that may be left to the run.
TEST(PosixScanAhead, IdleWorkersScanEveryBatch) {
  if (dos::posix::WorkerThreads::WorkersForThisProcess() < 2) GTEST_SKIP() << "too few cores";
  const char* fromEnvironment = std::getenv("TALYPACK_STRESS_ROUNDS");
  const int rounds = fromEnvironment != nullptr ? std::atoi(fromEnvironment) : 200;
  constexpr int kBatch = 16;
  constexpr int kLeastRead = kBatch - static_cast<int>(talypack::ScanAhead::kWakeBatch) + 1;
  PosixWorld world;
  for (int i = 0; i < kBatch; ++i) world.MakeFile("B" + std::to_string(i) + ".PAS", "USES X;\r\n");
  CountingMachine machine;
  talypack::Context context(machine);
  std::vector<std::string> noFolders;
  talypack::ScanAhead ahead(machine);
  ahead.Start(noFolders);
  ASSERT_TRUE(ahead.Running());
  for (int round = 0; round < rounds; ++round) {
    int reads = machine.reads;
    for (int i = 0; i < kBatch; ++i) {
      if (i == kBatch / 2) SpinMicroseconds(round % 64);
      ASSERT_TRUE(ahead.Hint("B" + std::to_string(i) + ".PAS"));
    }
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (machine.reads < reads + kLeastRead) {
      ASSERT_LT(std::chrono::steady_clock::now(), until)
          << "round " << round << ": the workers slept on";
      std::this_thread::yield();
    }
    for (int i = 0; i < kBatch; ++i) {
      talypack::ScanRecord record;
      talypack::TakeScanned(context, ahead, "B" + std::to_string(i) + ".PAS", record);
    }
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

}  // namespace
}  // namespace posix_test
