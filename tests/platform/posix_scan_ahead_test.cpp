// The workers that scan ahead of the run: a record taken is the scanner's
// record of what the file holds, in any order of hints and takes and beyond
// the window; what the workers do not scan is left to the run's own open.
// The scanner here is the test's: it records the file's bytes themselves.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/scan_ahead.h"
#include "platform/posix_world.h"

namespace posix_test {
namespace {

using dos::ScanRecord;
using dos::posix::ScanAhead;

std::atomic<int> scans{0};

// Records the bytes whole, their count as the lines; no for bytes that do
// not fit or that begin with "REFUSE". Counts its calls.
bool RecordBytes(std::string_view bytes, ScanRecord& record) {
  ++scans;
  if (bytes.size() > ScanRecord::kRoom || bytes.starts_with("REFUSE")) return false;
  std::memcpy(record.bytes, bytes.data(), bytes.size());
  record.size = static_cast<std::uint16_t>(bytes.size());
  record.lines = static_cast<std::uint32_t>(bytes.size());
  record.endState = 7;
  return true;
}

std::string RecordedBytes(const ScanRecord& record) {
  return std::string(record.bytes, record.size);
}

// Takes the name's record as the run does, waiting while it is scanned.
ScanAhead::Taken TakeWaiting(ScanAhead& ahead, const std::string& name, ScanRecord& record) {
  for (;;) {
    ScanAhead::Taken taken = ahead.Take(name, record);
    if (taken != ScanAhead::Taken::kBusy) return taken;
    if (!ahead.HelpOrSpin()) ahead.Await();
  }
}

std::string UnitText(int i) { return "unit " + std::to_string(i) + std::string(i % 50, '.'); }

TEST(PosixScanAhead, RecordsTakenHoldWhatTheFilesHold) {
  PosixWorld world;
  const int kFiles = static_cast<int>(ScanAhead::kWindow) * 3;
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i) {
    // Some in lower case on disk.
    world.MakeFile((i % 2 == 0 ? "F" : "f") + std::to_string(i) + ".pas", UnitText(i));
    names.push_back("F" + std::to_string(i) + ".PAS");
  }
  for (int workers : {1, 3}) {
    SCOPED_TRACE(workers);
    ScanAhead ahead(world.Posix().Listings(), workers);
    ahead.Start(RecordBytes);
    ASSERT_TRUE(ahead.Running());
    std::size_t hinted = 0;
    int scanned = 0;
    ScanRecord record;
    while (hinted < names.size() && ahead.Hint(names[hinted])) ++hinted;
    // The workers begin before the run takes any, so that some are theirs.
    for (int before = scans; scans == before;) std::this_thread::yield();
    for (int i = 0; i < kFiles; ++i) {
      // Hinted as far as the window takes them, as the run does.
      while (hinted < names.size() && ahead.Hint(names[hinted])) ++hinted;
      ASSERT_GT(hinted, static_cast<std::size_t>(i));
      record.size = 0;
      ScanAhead::Taken taken = TakeWaiting(ahead, names[static_cast<std::size_t>(i)], record);
      if (taken == ScanAhead::Taken::kScanned) {
        ++scanned;
        EXPECT_EQ(RecordedBytes(record), UnitText(i));
        EXPECT_EQ(record.lines, UnitText(i).size());
        EXPECT_EQ(record.endState, 7);
      }
    }
    // The run takes only what no worker began; most are scanned ahead.
    EXPECT_GT(scanned, 0);
    EXPECT_EQ(ahead.Take(names[0], record), ScanAhead::Taken::kLeft) << "taken once";
  }
}

TEST(PosixScanAhead, TheWindowBoundsTheHintsAndANameOutOfTurnTakesNothing) {
  PosixWorld world;
  world.MakeFile("A.PAS", "a");
  world.MakeFile("B.PAS", "b");
  ScanAhead ahead(world.Posix().Listings(), 2);
  ahead.Start(RecordBytes);
  for (std::size_t i = 0; i < ScanAhead::kWindow; ++i) {
    ASSERT_TRUE(ahead.Hint(i == 0 ? "A.PAS" : i == 1 ? "B.PAS" : "N" + std::to_string(i)));
  }
  EXPECT_FALSE(ahead.Hint("LATE.PAS")) << "the window is full";
  ScanRecord record;
  // Not the next one hinted: left to the run, and A.PAS still waits.
  EXPECT_EQ(ahead.Take("B.PAS", record), ScanAhead::Taken::kLeft);
  ScanAhead::Taken taken = TakeWaiting(ahead, "A.PAS", record);
  if (taken == ScanAhead::Taken::kScanned) {
    EXPECT_EQ(RecordedBytes(record), "a");
  }
  EXPECT_TRUE(ahead.Hint("LATE.PAS")) << "room again";
  taken = TakeWaiting(ahead, "B.PAS", record);
  if (taken == ScanAhead::Taken::kScanned) {
    EXPECT_EQ(RecordedBytes(record), "b");
  }
}

TEST(PosixScanAhead, WhatTheWorkersLeaveIsLeftToTheRun) {
  PosixWorld world;
  world.MakeFile("big.pas", std::string(ScanAhead::kBufferBytes, 'b'));
  world.MakeFile("REFUSED.PAS", "REFUSE this one");
  world.MakeDirectory("DIR.PAS");
  ASSERT_EQ(mkfifo("PIPE.PAS", 0644), 0);
  const char* left[] = {"MISSING.PAS", "NODIR\\X.PAS", "DIR.PAS",   "PIPE.PAS",
                        "BIG.PAS",     "REFUSED.PAS",  "PIPE.PAS\\"};
  ScanAhead ahead(world.Posix().Listings(), 3);
  ahead.Start(RecordBytes);
  for (const char* name : left) ASSERT_TRUE(ahead.Hint(name));
  ScanRecord record;
  for (const char* name : left) {
    SCOPED_TRACE(name);
    EXPECT_EQ(TakeWaiting(ahead, name, record), ScanAhead::Taken::kLeft);
  }
  // The FIFO was never opened: a writer would still wait for its reader.
  int writer = open("PIPE.PAS", O_WRONLY | O_NONBLOCK);
  EXPECT_EQ(writer, -1);
  EXPECT_EQ(errno, ENXIO);
}

TEST(PosixScanAhead, StoppedOrWithoutWorkersEverythingIsLeft) {
  PosixWorld world;
  world.MakeFile("A.PAS", "a");
  ScanRecord record;
  ScanAhead none(world.Posix().Listings(), 0);
  none.Start(RecordBytes);
  EXPECT_TRUE(none.Hint("A.PAS")) << "a hint without workers is dropped, not refused";
  EXPECT_EQ(none.Take("A.PAS", record), ScanAhead::Taken::kLeft);
  ScanAhead stopped(world.Posix().Listings(), 2);
  stopped.Start(RecordBytes);
  EXPECT_TRUE(stopped.Running());
  stopped.Hint("A.PAS");
  stopped.Stop();
  EXPECT_FALSE(stopped.Running());
  EXPECT_EQ(stopped.Take("A.PAS", record), ScanAhead::Taken::kLeft);
  stopped.Start(RecordBytes);
  EXPECT_FALSE(stopped.Running()) << "once stopped, never again";
}

TEST(PosixScanAhead, TheMachineHandsOnTheRecordsInTheOrderOfTheHints) {
  PosixWorld world;
  world.MakeFile("one.pas", "one");
  world.MakeFile("TWO.PAS", "two");
  dos::Machine& machine = world.Machine();
  machine.ScanAheadWith(RecordBytes);
  EXPECT_TRUE(machine.HintReadSoon("ONE.PAS"));
  EXPECT_TRUE(machine.HintReadSoon("GONE.PAS"));
  EXPECT_TRUE(machine.HintReadSoon("TWO.PAS"));
  ScanRecord record;
  // On one core there are no workers, and every file is the run's.
  bool fWorkers = ScanAhead::WorkersForThisProcess() > 0;
  if (machine.TakeScanned("ONE.PAS", record)) {
    EXPECT_EQ(RecordedBytes(record), "one");
  }
  EXPECT_FALSE(machine.TakeScanned("GONE.PAS", record));
  bool fTwo = machine.TakeScanned("TWO.PAS", record);
  if (fTwo) {
    EXPECT_EQ(RecordedBytes(record), "two");
  }
  if (!fWorkers) {
    EXPECT_FALSE(fTwo);
  }
}

TEST(PosixScanAhead, WorkersFollowTheCores) {
  int workers = ScanAhead::WorkersForThisProcess();
  EXPECT_GE(workers, 0);
  EXPECT_LE(workers, ScanAhead::kMostWorkers);
  if (std::thread::hardware_concurrency() == 1) {
    EXPECT_EQ(workers, 0);
  }
}

}  // namespace
}  // namespace posix_test
