// talyzip: a PKZIP-compatible archiver for talypack's list files.
#include <cstdlib>
#include <iostream>
#include <new>
#include <string>
#include <vector>

#include "platform/host.h"
#include "zip/archive_update.h"
#include "zip/archive_view.h"
#include "zip/block_deflater.h"
#include "zip/command_line.h"
#include "zip/host_files.h"
#include "zip/interruption.h"

namespace talyzip {
namespace {

// What was written is told after the work is done: the archive is written
// (or was not to be written), unless a worse fault has its own code.
ExitCode AfterStandardOutput(ExitCode code) {
  std::cout.flush();
  if (!std::cout.fail()) return code;
  std::cerr << "talyzip: cannot write the standard output\n";
  return code <= kNothingToDo ? kOutputFailed : code;
}

// The host's own options: the usage text or the version, on standard output.
ExitCode AnswerHostOption(dos::HostOption option) {
  if (option == dos::HostOption::kHelp) std::cout << UsageText();
  if (option == dos::HostOption::kVersion) std::cout << "talyzip " TALYPACK_VERSION "\n";
  return AfterStandardOutput(kSuccess);
}

ExitCode Run(const std::vector<std::string>& arguments) {
  const ParseResult parsed = ParseCommandLine(arguments);
  if (!parsed.fOk) {
    std::cerr << "talyzip: " << parsed.error << "\n" << UsageText();
    return kBadCommandLine;
  }
  CatchInterruptions();
  host::SettleTimeZone();
  Settings settings = parsed.settings;
  settings.zipName = host::ArchiveName(settings.zipName);
  std::string warning;
  settings.memoryBudget =
      BudgetWithin(MemoryBudget(std::getenv("TALYZIP_MEMORY"), warning), host::MemoryLimit());
  settings.mostWorkers = WorkersWithin(
      host::MemoryLimit(), settings.level == kLevelMaximum ? kStrongDeflaterBytes : kDeflaterBytes);
  host::ShareOneHeapWhenLimited();
  if (!warning.empty()) std::cerr << "talyzip: warning: " << warning << "\n";
  host::Listings listings;
  ExitCode code = kSuccess;
  switch (settings.action) {
    case Action::kView: code = ViewArchive(settings, listings, std::cout, std::cerr); break;
    case Action::kDelete: code = DeleteEntries(settings, listings, std::cout, std::cerr); break;
    default: code = UpdateArchive(settings, listings, std::cout, std::cerr); break;
  }
  return AfterStandardOutput(code);
}

}  // namespace
}  // namespace talyzip

int main(int argc, char** argv) {
  const std::vector<std::string> arguments = talyzip::host::StartProgram(argc, argv);
  const dos::HostOption option = dos::HostOptionOf(argc, argv);
  if (option != dos::HostOption::kNone) return talyzip::AnswerHostOption(option);
  try {
    return talyzip::Run(arguments);
  } catch (const std::bad_alloc&) {
    // Outside the library's calls, which hand nothing back by exceptions;
    // an archive being written is abandoned on the way here.
    std::cerr << "talyzip: out of memory; the archive is unchanged\n";
    return talyzip::kWriteFailed;
  }
}
