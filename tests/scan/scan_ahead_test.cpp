// The scan ahead of the run over the simulated machine, with real worker
// threads: a record taken is the scan of what the file holds, where it is
// named or in a unit folder; what the workers cannot read whole is the
// run's; idle workers are woken for every batch of hints. Each test waits
// for the workers' reads it needs before it takes, so that what it checks
// does not depend on how the threads were scheduled.
#include "scan/scan_ahead.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "support/simulated_dos.h"

namespace talypack {
namespace {

using dos::sim::SimulatedDos;
using Taken = ScanAhead::Taken;

std::string UnitText(int i) {
  return "USES U" + std::to_string(2 * i) + ";\r\n" +
         std::string(static_cast<std::size_t>(i % 50), 'x');
}

// Waits until the workers have begun this many reads; no when they have
// not within the seconds.
bool AwaitReads(const SimulatedDos& machine, int reads, int seconds = 20) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (machine.WholeReadsBegun() < reads) {
    if (std::chrono::steady_clock::now() > until) return false;
    std::this_thread::yield();
  }
  return true;
}

// Waits until a worker has begun to read each of the names, so that each
// is its own to finish and the run's take waits for it; no when they have
// not within the seconds. (A count of reads would not do: a worker counts
// its claim of a hint before it begins it, so a read of a later one can
// come first, and the run takes a hint not yet begun for itself.)
bool AwaitReadsOf(SimulatedDos& machine, const std::vector<std::string>& names, int seconds = 20) {
  auto until = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  for (const std::string& name : names) {
    // Looked at now and then: each look takes the lock the reads take.
    while (!machine.WholeReadBegunOf(name)) {
      if (std::chrono::steady_clock::now() > until) return false;
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  }
  return true;
}

void SpinMicroseconds(int microseconds) {
  auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(microseconds);
  while (std::chrono::steady_clock::now() < until) {
  }
}

bool SameRecord(const ScanRecord& a, const ScanRecord& b) {
  return a.lines == b.lines && a.endState == b.endState && a.folder == b.folder &&
         std::string_view(a.bytes, a.size) == std::string_view(b.bytes, b.size);
}

class ScanAheadTest : public testing::Test {
 protected:
  // The record the run takes for the name, waiting as the run does.
  bool TakeFor(ScanAhead& ahead, std::string_view name, ScanRecord& record) {
    return TakeScanned(context_, ahead, name, record);
  }

  SimulatedDos machine_;
  Context context_{machine_};
  std::vector<std::string> noFolders_;
};

TEST_F(ScanAheadTest, RecordsTakenHoldTheScanOfWhatTheFilesHold) {
  const int kFiles = static_cast<int>(ScanAhead::kWindow) * 3;
  for (int i = 0; i < kFiles; ++i) machine_.AddFile("F" + std::to_string(i) + ".PAS", UnitText(i));
  for (int workers : {1, 3}) {
    SCOPED_TRACE(workers);
    SimulatedDos& machine = machine_;
    machine.SetWorkers(workers);
    machine.ForgetWholeReadNames();
    ScanAhead ahead(machine);
    ahead.Start(noFolders_);
    ASSERT_TRUE(ahead.Running());
    // In batches of a window: each hinted, read by the workers, then taken.
    // The window ends in names of no file, as many as a wake-up's batch less
    // one: a worker that went to sleep before the last hints came is not
    // woken for fewer, and those are left to the run.
    constexpr int kFilesABatch = static_cast<int>(ScanAhead::kWindow - ScanAhead::kWakeBatch + 1);
    for (int first = 0; first < kFiles; first += kFilesABatch) {
      int last = std::min(first + kFilesABatch, kFiles);
      for (int i = first; i < last; ++i) ASSERT_TRUE(ahead.Hint("F" + std::to_string(i) + ".PAS"));
      int pads = 0;
      while (ahead.Hint("PAD" + std::to_string(pads) + ".PAS")) ++pads;
      ASSERT_EQ(last - first + pads, static_cast<int>(ScanAhead::kWindow)) << "the window is full";
      std::vector<std::string> batch;
      for (int i = first; i < last; ++i) batch.push_back("F" + std::to_string(i) + ".PAS");
      ASSERT_TRUE(AwaitReadsOf(machine, batch));
      for (int i = first; i < last; ++i) {
        ScanRecord taken;
        ScanRecord expected;
        ASSERT_TRUE(TakeFor(ahead, "F" + std::to_string(i) + ".PAS", taken)) << i;
        ASSERT_TRUE(ScanIntoRecord(UnitText(i), expected));
        EXPECT_TRUE(SameRecord(taken, expected)) << i;
      }
      ScanRecord none;
      for (int i = 0; i < pads; ++i)
        EXPECT_FALSE(TakeFor(ahead, "PAD" + std::to_string(i) + ".PAS", none));
    }
    ScanRecord record;
    EXPECT_EQ(ahead.Take("F0.PAS", record), Taken::kRunScans) << "taken once";
    ahead.Stop();
    EXPECT_FALSE(ahead.Running());
  }
}

TEST_F(ScanAheadTest, WhatTheWorkersCannotReadWholeOrRecordIsTheRuns) {
  std::string manyNames = "USES\r\n";
  for (int i = 0; i < 600; ++i) manyNames += "MANY" + std::to_string(i) + ",\r\n";
  machine_.AddFiles({{"BIG.PAS", std::string(ScanAhead::kBufferBytes + 10, 'b')},
                     {"FAULTY.PAS", "USES A;\r\n"},
                     {"MANY.PAS", manyNames + "LAST;\r\n"}});
  machine_.FailReadAfter("FAULTY.PAS", 4);
  machine_.FailReadAfter("BIG.PAS", ScanAhead::kBufferBytes + 4);
  machine_.AddDirectory("DIR.PAS");
  const char* left[] = {"MISSING.PAS", "NODIR\\X.PAS", "DIR.PAS",  "BIG.PAS",
                        "FAULTY.PAS",  "MANY.PAS",     "DIR.PAS\\"};
  // Behind them, files enough that a sleeping worker is woken.
  machine_.SetWorkers(2);
  ScanAhead ahead(machine_);
  ahead.Start(noFolders_);
  for (const char* name : left) ASSERT_TRUE(ahead.Hint(name));
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(ahead.Hint("NONE" + std::to_string(i)));
  ASSERT_TRUE(AwaitReadsOf(machine_, std::vector<std::string>(std::begin(left), std::end(left))));
  ScanRecord record;
  for (const char* name : left) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(TakeFor(ahead, name, record));
  }
}

// Files larger than a worker's buffer are read in pieces through it, and
// their records are those of the whole text: lines, cut lines, a CR and its
// LF, a comment and a uses clause across the pieces' seams, and a name at
// the very end.
TEST_F(ScanAheadTest, AFileLargerThanTheBufferIsScannedInPieces) {
  const std::size_t kSeam = ScanAhead::kBufferBytes;
  std::string filler;
  while (filler.size() < kSeam - 300) filler += "x := x + 1;\r\n";
  auto around = [&](std::string across) {
    std::string text = "USES FIRST;\r\n" + filler;
    text += std::string(kSeam - 40 - text.size(), 'y') + "\r\n" + across;
    while (text.size() < 3 * kSeam) text += filler.substr(0, 3 * kSeam - text.size());
    return text + "\r\nUSES LAST;";
  };
  const std::string texts[] = {
      around(std::string(400, 'c') + "\r\nUSES AFTERCUT;\r\n"),
      around(std::string(36, 'd') + "\r\nUSES ATSEAM;\r\n"),
      around("USES A,\r\n B,\r\n" + std::string(30, ' ') + "C; { open\r\n USES HIDDEN; }\r\n"),
      around(std::string(37, 'e') + "\r\nUSES CRLFSPLIT;\r\n"),
      around("{TALYPACK INCLUDE: X.DOC,\r\n" + std::string(60, ' ') + "Y.DOC}\r\n\x1AUSES NEVER;"),
  };
  machine_.SetWorkers(2);
  ScanAhead ahead(machine_);
  ahead.Start(noFolders_);
  int i = 0;
  std::vector<std::string> large;
  for (const std::string& text : texts) {
    large.push_back("L" + std::to_string(i++) + ".PAS");
    machine_.AddFile(large.back(), text);
  }
  for (const std::string& name : large) ASSERT_TRUE(ahead.Hint(name));
  for (int j = 0; j < 8; ++j) ASSERT_TRUE(ahead.Hint("NONE" + std::to_string(j)));
  ASSERT_TRUE(AwaitReadsOf(machine_, large));
  for (int j = 0; j < i; ++j) {
    SCOPED_TRACE(j);
    ScanRecord taken;
    ScanRecord expected;
    ASSERT_TRUE(TakeFor(ahead, "L" + std::to_string(j) + ".PAS", taken));
    ASSERT_TRUE(ScanIntoRecord(texts[j], expected));
    EXPECT_TRUE(SameRecord(taken, expected));
  }
}

TEST_F(ScanAheadTest, ANameOutOfTurnTakesNothingAndStoppedOrWithoutWorkersAllIsTheRuns) {
  machine_.AddFiles({{"A.PAS", "USES X;\r\n"}, {"B.PAS", "USES Y;\r\n"}});
  ScanRecord record;
  {
    ScanAhead none(machine_);  // no workers, as on one core
    none.Start(noFolders_);
    EXPECT_FALSE(none.Running());
    EXPECT_TRUE(none.Hint("A.PAS")) << "a hint without workers is dropped, not refused";
    EXPECT_EQ(none.Take("A.PAS", record), Taken::kRunScans);
  }
  machine_.SetWorkers(2);
  ScanAhead ahead(machine_);
  ahead.Start(noFolders_);
  ASSERT_TRUE(ahead.Hint("A.PAS"));
  ASSERT_TRUE(ahead.Hint("B.PAS"));
  // Not the next one hinted: the run's, and A.PAS still waits for its turn.
  EXPECT_EQ(ahead.Take("B.PAS", record), Taken::kRunScans);
  ahead.Stop();
  EXPECT_FALSE(ahead.Running());
  EXPECT_EQ(ahead.Take("B.PAS", record), Taken::kRunScans);
  ahead.Start(noFolders_);
  EXPECT_FALSE(ahead.Running()) << "once stopped, never again";
}

TEST_F(ScanAheadTest, AFileNotWhereItIsNamedIsReadInTheFirstFolderThatHoldsIt) {
  machine_.AddFiles({{"LIB\\A.PAS", "USES FROMLIB;\r\n"},
                     {"INC\\B.PAS", "USES FROMINC;\r\n"},
                     {"HERE.PAS", "USES FROMHERE;\r\n"},
                     {"LIB\\HERE.PAS", "USES NEVER;\r\n"}});
  machine_.AddDirectory("LIB\\B.PAS");  // passed over, as the run's open passes it
  std::vector<std::string> folders = {"LIB", "INC"};
  machine_.SetWorkers(1);
  ScanAhead ahead(machine_);
  ahead.Start(folders);
  struct Row {
    const char* name;
    bool fScanned;
    int folder;
    const char* found;
  };
  const Row rows[] = {{"A.PAS", true, 0, "FROMLIB"},
                      {"B.PAS", true, 1, "FROMINC"},
                      {"HERE.PAS", true, ScanRecord::kWhereNamed, "FROMHERE"},
                      {"C:\\TP\\A.PAS", true, 0, "FROMLIB"},
                      {"NOWHERE.PAS", false, 0, ""}};
  for (const Row& row : rows) ASSERT_TRUE(ahead.Hint(row.name));
  // Hints enough behind the rows that the worker is woken for the rows even
  // when it went to sleep after the first of them; the last few of these
  // may be left to the run, as fewer than a wake-up's batch.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(ahead.Hint("NONE" + std::to_string(i)));
  // Each row's name read where named, then in each folder until one holds
  // it.
  std::vector<std::string> named;
  for (const Row& row : rows) named.push_back(row.name);
  ASSERT_TRUE(AwaitReadsOf(machine_, named));
  for (const Row& row : rows) {
    SCOPED_TRACE(row.name);
    ScanRecord record;
    ASSERT_EQ(TakeFor(ahead, row.name, record), row.fScanned);
    if (!row.fScanned) continue;
    EXPECT_EQ(record.folder, row.folder);
    EXPECT_NE(std::string_view(record.bytes, record.size).find(row.found), std::string::npos);
  }
}

// Idle workers, asleep between batches of hints, are woken for each batch
// and scan it, also when its second half comes as they go to sleep again: the test takes nothing
// until the workers have read all of the batch but the few that may be left to the run (fewer than
// wake a sleeping worker, hinted after every worker went to sleep), so that a batch no worker was
// woken for fails it. Many rounds in scripts/test-threads (TALYPACK_STRESS_ROUNDS), a few here.
TEST_F(ScanAheadTest, IdleWorkersScanEveryBatch) {
  const char* fromEnvironment = std::getenv("TALYPACK_STRESS_ROUNDS");
  const int rounds = fromEnvironment != nullptr ? std::atoi(fromEnvironment) : 200;
  constexpr int kBatch = 16;
  constexpr int kLeastRead = kBatch - static_cast<int>(ScanAhead::kWakeBatch) + 1;
  for (int i = 0; i < kBatch; ++i) machine_.AddFile("B" + std::to_string(i) + ".PAS", UnitText(i));
  machine_.SetWorkers(4);
  machine_.SetReadAheadCost(std::chrono::microseconds(10));
  ScanAhead ahead(machine_);
  ahead.Start(noFolders_);
  for (int round = 0; round < rounds; ++round) {
    int reads = machine_.WholeReadsBegun();
    // In two halves, the second about when the workers that took the first
    // stop looking for more and go to sleep.
    for (int i = 0; i < kBatch; ++i) {
      if (i == kBatch / 2) SpinMicroseconds(round % 64);
      ASSERT_TRUE(ahead.Hint("B" + std::to_string(i) + ".PAS"));
    }
    ASSERT_TRUE(AwaitReads(machine_, reads + kLeastRead, 10))
        << "round " << round << ": the workers slept on";
    for (int i = 0; i < kBatch; ++i) {
      ScanRecord record;
      TakeFor(ahead, "B" + std::to_string(i) + ".PAS", record);
    }
    // Long enough for every worker to stop looking for work and sleep.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
}

}  // namespace
}  // namespace talypack
