// Standard output, standard error and every other write of the POSIX host:
// console lines gathered into larger writes when standard output is no
// terminal, a break looked for before each write, and once a break has come
// a console that is never waited for.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/break_ledger.h"
#include "platform/dos.h"

namespace dos::posix {

class ConsoleOutput {
 public:
  // Looks at descriptors 1 and 2 as the run starts.
  explicit ConsoleOutput(BreakLedger& breaks);

  // Hands a break raised since the last call to the run's break handler.
  void PollBreak();

  // As Machine::WriteConsole, FlushConsole and WriteStandardError say.
  Error WriteConsole(std::string_view bytes);
  Error FlushConsole();
  void WriteStandardError(std::string_view bytes);
  // Before the run may wait (on a FIFO, a worker, a child): what is
  // gathered goes out, its failure told by the next call. A plain file or a
  // directory is read without a flush: its reads do not wait on anyone, and
  // a flush per file would be a write per file.
  void FlushBeforeWaiting();
  // The exit code of the run's end: what is gathered goes out first, and a
  // failure of the console no one was told of is the code.
  std::uint8_t ExitCode(std::uint8_t exitCode);

  // Writes all the bytes to the descriptor, a break looked for before each
  // write.
  Error WriteAll(int fd, const char* bytes, std::size_t size);
  // Waits until the descriptor is ready for the events (a descriptor set
  // non-blocking by someone else, such as a console shared with a child).
  void AwaitReady(int fd, short events);

 private:
  // The same as PollBreak, for a console write or wait that a signal
  // interrupted: a break ends the wait even when no handler takes it.
  void PollBreakInConsoleWait();
  // Yes when the console on fd (standard output or error) can take bytes
  // now without a wait.
  bool TakesAtOnce(int fd);
  // Writes bytes[done..size), counting in done what is written: a break that
  // ends the run during the write finds there where the rest begins.
  Error WriteFrom(int fd, const char* bytes, std::size_t size, std::size_t& done);
  // Writes the gathered console bytes not written yet.
  Error WriteBatch();

  BreakLedger& breaks_;
  // When standard output is not a terminal, console lines are gathered into
  // writes of up to kBatchBytes, none held longer than kBatchAge while the
  // run makes lines: a pipe then wakes its reader once per batch, not once
  // per line. On a terminal each line goes out as it is made.
  static constexpr std::size_t kBatchBytes = 32 * 1024;
  static constexpr std::chrono::milliseconds kBatchAge{100};
  bool fGatherConsole_;
  bool fStandardErrorOpen_;  // descriptor 2 was open when the run started
  std::string batch_;
  std::size_t batchWritten_ = 0;
  // When the first line of the batch came, by the coarse monotonic clock:
  // read per line, it is a load from memory the kernel updates at each
  // tick, where the precise clock costs a read of the processor's counter
  // and some arithmetic; a few milliseconds of error do not matter to the
  // age of a batch.
  std::chrono::nanoseconds batchSince_{0};
  // A break has come: from then on the console is never waited for, so that
  // a console nobody reads cannot hold the run's end.
  bool fBreakCame_ = false;
  // A failed console write, told by every later console call; told to no
  // one yet, it is the exit code.
  Error consoleError_ = kOk;
  bool fConsoleErrorTold_ = false;
};

}  // namespace dos::posix
