// The readers ahead of the scan: what a file read ahead gives is what the
// file holds, in any order of hints and opens, beyond the window and the
// budget; what they do not take is left to the ordinary open.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>
#include <thread>
#include <vector>

#include "platform/posix/read_ahead.h"
#include "platform/posix_world.h"

namespace posix_test {
namespace {

using dos::posix::ReadAhead;
using dos::posix::ReadBytes;

std::string BytesOf(const ReadBytes& file) { return std::string(file.bytes.get(), file.size); }

// Reads the file whole through the machine, as the scan does.
std::string ReadThrough(dos::Machine& machine, const std::string& name, dos::Error& error) {
  dos::Handle handle = -1;
  error = machine.OpenForRead(name, handle);
  if (error != dos::kOk) return "";
  std::string bytes;
  char buffer[7];
  for (std::size_t got = 1; got > 0;) {
    EXPECT_EQ(machine.ReadFile(handle, buffer, sizeof buffer, got), dos::kOk);
    bytes.append(buffer, got);
  }
  EXPECT_EQ(machine.CloseFile(handle), dos::kOk);
  return bytes;
}

TEST(PosixReadAhead, FilesReadAheadGiveWhatTheyHold) {
  PosixWorld world;
  const int kFiles = static_cast<int>(ReadAhead::kWindow) * 3;
  std::vector<std::string> names;
  for (int i = 0; i < kFiles; ++i) {
    // Some in lower case on disk, some larger than a read buffer of the test.
    std::string host = (i % 2 == 0 ? "F" : "f") + std::to_string(i) + ".pas";
    world.MakeFile(
        host, "file " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 50), '.'));
    names.push_back("F" + std::to_string(i) + ".PAS");
  }
  // Through the machine, as the scan reads: whether a reader or the open
  // read a file, the bytes are the file's.
  dos::Machine& machine = world.Machine();
  for (const std::string& name : names) machine.HintReadSoon(name);
  for (int i = 0; i < kFiles; ++i) {
    // Every fifth name is never opened: it is dropped when a later one is.
    if (i % 5 == 4) continue;
    dos::Error error = dos::kOk;
    EXPECT_EQ(ReadThrough(machine, names[static_cast<std::size_t>(i)], error),
              "file " + std::to_string(i) + std::string(static_cast<std::size_t>(i % 50), '.'));
    EXPECT_EQ(error, dos::kOk);
  }
  // And directly: a name is taken once at most, an unhinted one never.
  ReadAhead readers(world.Posix().Listings(), 3);
  for (const std::string& name : names) readers.Hint(name);
  ReadBytes file;
  if (readers.Take("F0.PAS", file)) {
    EXPECT_EQ(BytesOf(file), "file 0");
  }
  EXPECT_FALSE(readers.Take("F0.PAS", file)) << "taken once";
  EXPECT_FALSE(readers.Take("UNHINTED.PAS", file));
}

TEST(PosixReadAhead, WhatTheReadersLeaveTheOpenMeetsAsUsual) {
  PosixWorld world;
  world.MakeFile("PLAIN.PAS", "plain");
  world.MakeFile("big.pas", std::string(ReadAhead::kByteBudget + 1, 'b'));
  world.MakeDirectory("DIR.PAS");
  ASSERT_EQ(mkfifo("PIPE.PAS", 0644), 0);
  struct Case {
    const char* name;
    dos::Error error;
    std::size_t size;
  } cases[] = {
      {"PLAIN.PAS", dos::kOk, 5},
      {"MISSING.PAS", dos::kFileNotFound, 0},
      {"NODIR\\X.PAS", dos::kPathNotFound, 0},
      {"DIR.PAS", dos::kAccessDenied, 0},
      {"PIPE.PAS", dos::kOk, 0},  // no writer: empty, and opened without waiting
      {"BIG.PAS", dos::kOk, ReadAhead::kByteBudget + 1},
      {"PLAIN.PAS\\", dos::kPathNotFound, 0},
  };
  dos::Machine& machine = world.Machine();
  for (const Case& c : cases) machine.HintReadSoon(c.name);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    dos::Error error = dos::kOk;
    EXPECT_EQ(ReadThrough(machine, c.name, error).size(), c.size);
    EXPECT_EQ(error, c.error);
  }
}

TEST(PosixReadAhead, StoppedReadersTakeNothingAndNoneMeansNone) {
  PosixWorld world;
  world.MakeFile("A.PAS", "a");
  ReadAhead none(world.Posix().Listings(), 0);
  none.Hint("A.PAS");
  ReadBytes file;
  EXPECT_FALSE(none.Take("A.PAS", file));
  ReadAhead readers(world.Posix().Listings(), 2);
  readers.Hint("A.PAS");
  readers.Stop();
  readers.Hint("A.PAS");
  EXPECT_FALSE(readers.Take("A.PAS", file));
}

TEST(PosixReadAhead, ReadersFollowTheCores) {
  int readers = ReadAhead::ReadersForThisProcess();
  EXPECT_GE(readers, 0);
  EXPECT_LE(readers, ReadAhead::kMostReaders);
  unsigned cores = std::thread::hardware_concurrency();
  if (cores == 1) {
    EXPECT_EQ(readers, 0);
  }
}

}  // namespace
}  // namespace posix_test
