// talyzip: a PKZIP-compatible archiver for talypack's list files.
#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "zip/archive_update.h"
#include "zip/archive_view.h"
#include "zip/command_line.h"
#include "zip/host_files.h"
#include "zip/interruption.h"

namespace talyzip {
namespace {

ExitCode Run(const std::vector<std::string>& arguments) {
  const ParseResult parsed = ParseCommandLine(arguments);
  if (!parsed.fOk) {
    std::cerr << "talyzip: " << parsed.error << "\n" << UsageText();
    return kBadCommandLine;
  }
  CatchInterruptions();
  host::SettleTimeZone();
  Settings settings = parsed.settings;
  std::string warning;
  settings.memoryBudget = MemoryBudget(std::getenv("TALYZIP_MEMORY"), warning);
  if (!warning.empty()) std::cerr << "talyzip: warning: " << warning << "\n";
  ExitCode code = kSuccess;
  switch (settings.action) {
    case Action::kView: code = ViewArchive(settings, std::cout, std::cerr); break;
    case Action::kDelete: code = DeleteEntries(settings, std::cout, std::cerr); break;
    default: code = UpdateArchive(settings, std::cout, std::cerr); break;
  }
  std::cout.flush();
  if (!std::cout.fail()) return code;
  // Told after the work is done: the archive is written (or was not to be
  // written), unless a worse fault has its own code.
  std::cerr << "talyzip: cannot write the standard output\n";
  return code <= kNothingToDo ? kOutputFailed : code;
}

}  // namespace
}  // namespace talyzip

int main(int argc, char** argv) { return talyzip::Run(talyzip::host::StartProgram(argc, argv)); }
