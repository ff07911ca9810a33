// The answers to the host's own options (platform/host_options.h): the
// usage text or the version, each ending the run with 0.
#pragma once

#include "base/context.h"
#include "platform/host_options.h"

namespace talypack {

// Answers the option and ends the run; returns at once for kNone.
void AnswerHostOption(Context& context, dos::HostOption option);

}  // namespace talypack
