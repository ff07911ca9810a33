// The scan ahead over the Win32 host, with its worker threads: a file
// larger than a worker's buffer is scanned by a worker, read in pieces
// through the buffer, and its record is the scan of the whole text. The
// machine notes the thread of every piece read.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "base/context.h"
#include "platform/win32/windows_api.h"
#include "platform/win32/worker_threads.h"
#include "platform/win32_world.h"
#include "scan/scan_ahead.h"

namespace win32_test {
namespace {

using talypack::ScanAhead;
using talypack::ScanRecord;

class PieceNotingMachine final : public dos::win32::Win32Machine {
 public:
  PieceNotingMachine() : Win32Machine(L"talypack.exe") {}

  bool ReadFilePiece(std::string_view name, std::uint64_t offset, char* buffer, std::size_t room,
                     std::size_t& size) override {
    bool fRead = Win32Machine::ReadFilePiece(name, offset, buffer, room, size);
    std::lock_guard<std::mutex> hold(lock_);
    pieceThreads_.push_back(GetCurrentThreadId());
    return fRead;
  }

  std::vector<DWORD> PieceThreads() {
    std::lock_guard<std::mutex> hold(lock_);
    return pieceThreads_;
  }

 private:
  std::mutex lock_;
  std::vector<DWORD> pieceThreads_;
};

// A text of exactly the size: a uses clause at its start and at its end,
// lines between.
std::string TextOfSize(std::size_t size) {
  const std::string head = "USES FIRST;\r\n";
  const std::string tail = "\r\nUSES LAST;";
  std::string text = head;
  while (text.size() < size - tail.size()) text += "x := x + 1;\r\n";
  text.resize(size - tail.size());
  return text + tail;
}

bool SameRecord(const ScanRecord& a, const ScanRecord& b) {
  return a.lines == b.lines && a.endState == b.endState && a.folder == b.folder &&
         std::string_view(a.bytes, a.size) == std::string_view(b.bytes, b.size);
}

// Files of the buffer's size and just above it (too large for a whole
// read), of two buffers (the last piece begins at the end) and of three and
// a half: each hinted alone, so that a worker is free to take it, and
// taken as the worker scanned it.
TEST(Win32ScanAhead, AFileLargerThanTheBufferIsScannedByAWorkerInPieces) {
  if (dos::win32::WorkerThreads::WorkersForThisProcess() < 2) GTEST_SKIP() << "too few cores";
  constexpr std::size_t kBuffer = ScanAhead::kBufferBytes;
  const std::size_t sizes[] = {kBuffer, kBuffer + 1, 2 * kBuffer, 3 * kBuffer + kBuffer / 2};
  Win32World world;
  for (std::size_t size : sizes)
    world.MakeFile("L" + std::to_string(size) + ".PAS", TextOfSize(size));
  PieceNotingMachine machine;
  talypack::Context context(machine);
  std::vector<std::string> noFolders;
  ScanAhead ahead(machine);
  ahead.Start(noFolders);
  ASSERT_TRUE(ahead.Running());
  for (std::size_t size : sizes) {
    SCOPED_TRACE(size);
    std::string name = "L" + std::to_string(size) + ".PAS";
    ASSERT_TRUE(ahead.Hint(name));
    ScanRecord taken;
    ASSERT_TRUE(talypack::TakeScanned(context, ahead, name, taken)) << "left to the run";
    ScanRecord expected;
    ASSERT_TRUE(talypack::ScanIntoRecord(TextOfSize(size), expected));
    EXPECT_TRUE(SameRecord(taken, expected));
  }
  ahead.Stop();
  std::size_t buffersFilled = 0;
  for (std::size_t size : sizes) buffersFilled += (size + kBuffer - 1) / kBuffer;
  std::vector<DWORD> threads = machine.PieceThreads();
  EXPECT_GE(threads.size(), buffersFilled);
  for (DWORD thread : threads) EXPECT_NE(thread, GetCurrentThreadId());
}

}  // namespace
}  // namespace win32_test
