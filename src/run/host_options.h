// The answers to the host's own options (platform/host.h): the usage text or
// the version, each ending the run with 0. They are the host's, not the
// tool's DOS console output, so their lines end in LF.
#pragma once

#include "base/context.h"
#include "platform/host.h"

namespace talypack {

// Answers the option and ends the run; returns at once for kNone.
void AnswerHostOption(Context& context, dos::HostOption option);

}  // namespace talypack
