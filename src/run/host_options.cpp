#include "run/host_options.h"

#include "base/console.h"
#include "base/console_texts.h"
#include "base/exit_path.h"

namespace talypack {

namespace {

// What this host adds to the command line and to the run, after the usage
// text that every run shows.
void ShowHostHelp(Context& context) {
  ShowUsage(context);
  WriteLine(context, "On this host:");
  WriteLine(context, "  talypack main /t -- -ex -p   everything after -- is the zip parms");
  WriteLine(context, "  TALYPACK_DIRS=..\\UNITS;INC   folders where units and includes are");
  WriteLine(context, "                               also looked for, as the compiler's /U and /I");
  WriteLine(context, "Hints on standard error tell what a build from the archive would still");
  WriteLine(context, "miss and how to add it (2>/dev/null leaves them out): man talypack.");
}

}  // namespace

void AnswerHostOption(Context& context, dos::HostOption option) {
  if (option == dos::HostOption::kNone) return;
  context.consoleLine.end = "\n";
  if (option == dos::HostOption::kHelp) ShowHostHelp(context);
  if (option == dos::HostOption::kVersion) WriteLine(context, "talypack " TALYPACK_VERSION);
  EndRun(context, kExitNormal);
}

}  // namespace talypack
