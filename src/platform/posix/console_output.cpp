#include "platform/posix/console_output.h"

#include <fcntl.h>
#include <poll.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <new>

#include "platform/posix/host_errors.h"
#include "platform/posix/signal_state.h"

namespace dos::posix {

namespace {

constexpr int kConsole = 1;
constexpr int kStandardError = 2;

bool WouldBlock(int err) { return err == EAGAIN || err == EWOULDBLOCK; }

}  // namespace

ConsoleOutput::ConsoleOutput(BreakLedger& breaks)
    : breaks_(breaks),
      fGatherConsole_(isatty(kConsole) == 0),
      fStandardErrorOpen_(fcntl(kStandardError, F_GETFD) != -1) {}

void ConsoleOutput::PollBreak() {
  if (!breaks_.Takes(SignalState::TakeBreak)) return;
  fBreakCame_ = true;
  breaks_.Handle();
}

void ConsoleOutput::PollBreakInConsoleWait() {
  PollBreak();
  // With no handler to take it the break waits, but it ends the wait.
  if (SignalState::BreakPending()) fBreakCame_ = true;
}

bool ConsoleOutput::TakesAtOnce(int fd) {
  struct pollfd console = {fd, POLLOUT, 0};
  return poll(&console, 1, 0) == 1 && (console.revents & (POLLERR | POLLHUP | POLLNVAL)) == 0 &&
         (console.revents & POLLOUT) != 0;
}

Error ConsoleOutput::WriteAll(int fd, const char* bytes, std::size_t size) {
  std::size_t done = 0;
  return WriteFrom(fd, bytes, size, done);
}

Error ConsoleOutput::WriteFrom(int fd, const char* bytes, std::size_t size, std::size_t& done) {
  // Standard error is a console too: nobody may read it either.
  const bool fConsole = fd == kConsole || fd == kStandardError;
  while (done < size) {
    // A signal during a write that has moved some bytes ends it early
    // without EINTR: a break is looked for before every write.
    if (fConsole) PollBreakInConsoleWait();
    std::size_t piece = size - done;
    if (fConsole && fBreakCame_) {
      // The run ends on the break whatever the console does: it gets what
      // it takes at once, and the rest is dropped, not waited for. A pipe
      // that polls writable takes PIPE_BUF bytes without a wait.
      if (!TakesAtOnce(fd)) {
        done = size;
        return kOk;
      }
      piece = std::min<std::size_t>(piece, PIPE_BUF);
    }
    ssize_t written = write(fd, bytes + done, piece);
    if (written < 0 && errno == EINTR) {
      if (fConsole) {
        PollBreakInConsoleWait();
      } else {
        PollBreak();
      }
      continue;
    }
    if (written < 0 && WouldBlock(errno)) {
      if (!(fConsole && fBreakCame_)) AwaitReady(fd, POLLOUT);
      continue;
    }
    if (written < 0 && fConsole && fBreakCame_) {
      done = size;
      return kOk;
    }
    if (written < 0) return WriteError(errno);
    if (written == 0) return kWriteIncomplete;
    done += static_cast<std::size_t>(written);
  }
  return kOk;
}

void ConsoleOutput::AwaitReady(int fd, short events) {
  struct pollfd waiting = {fd, events, 0};
  // An error or a hang-up shows at the next read or write.
  while (poll(&waiting, 1, -1) < 0 && errno == EINTR) {
    if (fd != kConsole && fd != kStandardError) {
      PollBreak();
      continue;
    }
    PollBreakInConsoleWait();
    if (fBreakCame_) return;
  }
}

Error ConsoleOutput::WriteConsole(std::string_view bytes) {
  PollBreak();
  if (consoleError_ != kOk) return FlushConsole();
  if (!fGatherConsole_) return WriteAll(kConsole, bytes.data(), bytes.size());
  timespec coarse{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &coarse);
  auto now = std::chrono::seconds(coarse.tv_sec) + std::chrono::nanoseconds(coarse.tv_nsec);
  if (batch_.empty()) batchSince_ = now;
  try {
    // Room for a whole batch once, so that no line moves the ones before.
    if (batch_.capacity() < kBatchBytes) batch_.reserve(kBatchBytes);
    batch_.append(bytes);
  } catch (const std::bad_alloc&) {
    if (Error error = FlushConsole(); error != kOk) return error;
    return WriteAll(kConsole, bytes.data(), bytes.size());
  }
  if (batch_.size() >= kBatchBytes || now - batchSince_ >= kBatchAge) return FlushConsole();
  return kOk;
}

Error ConsoleOutput::FlushConsole() {
  PollBreak();
  if (consoleError_ == kOk) consoleError_ = WriteBatch();
  fConsoleErrorTold_ = consoleError_ != kOk;
  return consoleError_;
}

Error ConsoleOutput::WriteBatch() {
  Error error = WriteFrom(kConsole, batch_.data(), batch_.size(), batchWritten_);
  batch_.clear();
  batchWritten_ = 0;
  return error;
}

void ConsoleOutput::WriteStandardError(std::string_view bytes) {
  PollBreak();
  // Closed when the run started, descriptor 2 may since be a file the run
  // opened: the list file, say, which must not take the hints.
  if (!fStandardErrorOpen_) return;
  FlushBeforeWaiting();
  static_cast<void>(WriteAll(kStandardError, bytes.data(), bytes.size()));
}

void ConsoleOutput::FlushBeforeWaiting() {
  if (consoleError_ == kOk && !batch_.empty()) consoleError_ = WriteBatch();
}

std::uint8_t ConsoleOutput::ExitCode(std::uint8_t exitCode) {
  FlushBeforeWaiting();
  // A failure no one was told of ends the run as a failed line would have.
  if (consoleError_ != kOk && !fConsoleErrorTold_) return static_cast<std::uint8_t>(consoleError_);
  return exitCode;
}

}  // namespace dos::posix
