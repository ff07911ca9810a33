// talyzip: a PKZIP-compatible archiver for talypack's list files.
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
  if (!parsed.ok) {
    std::cerr << "talyzip: " << parsed.error << "\n" << UsageText();
    return kBadCommandLine;
  }
  // Comes after the parse check, so a bad command line returns before this runs, and before any
  // archive work starts.
  CatchInterruptions();
  const Settings& settings = parsed.settings;
  ExitCode code = kSuccess;
  switch (settings.action) {
    case Action::kView: code = ViewArchive(settings, std::cout, std::cerr); break;
    case Action::kDelete: code = DeleteEntries(settings, std::cout, std::cerr); break;
    // Takes every action other than view and delete, so a new Action value ends up here unless it
    // gets a case.
    default: code = UpdateArchive(settings, std::cout, std::cerr); break;
  }
  // Pushes buffered output out now, so that a failed write shows in the stream state tested next
  // and can still change the exit code.
  std::cout.flush();
  return std::cout.fail() ? Worse(code, kWriteFailed) : code;
}

}  // namespace
}  // namespace talyzip

int main(int argc, char** argv) {
  return talyzip::Run(talyzip::host::StartProgram(argc, argv));
}
