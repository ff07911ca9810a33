#include "run/host_options.h"

#include "base/console.h"
#include "base/console_texts.h"
#include "base/exit_path.h"

namespace talypack {

void AnswerHostOption(Context& context, dos::HostOption option) {
  if (option == dos::HostOption::kNone) return;
  context.consoleLine.end = "\n";
  if (option == dos::HostOption::kHelp) ShowUsage(context);
  if (option == dos::HostOption::kVersion) WriteLine(context, "talypack " TALYPACK_VERSION);
  EndRun(context, kExitNormal);
}

}  // namespace talypack
