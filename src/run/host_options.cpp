/*
 * Prints the usage text or the version and ends the run with the normal exit code, while kNone
 * returns so the caller goes on.
 */
#include "run/host_options.h"

#include "base/console.h"
#include "base/console_texts.h"
#include "base/exit_path.h"

namespace talypack {

void AnswerHostOption(Context& context, dos::HostOption option) {
  switch (option) {
    case dos::HostOption::kNone: return;
    case dos::HostOption::kHelp: ShowUsage(context); break;
    case dos::HostOption::kVersion: WriteLine(context, "talypack " TALYPACK_VERSION); break;
  }
  EndRun(context, kExitNormal);
}

}  // namespace talypack
