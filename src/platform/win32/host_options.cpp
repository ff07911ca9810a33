/*
 * Reports no host option on Windows, whatever the arguments are.
 */
#include "platform/host_options.h"

namespace dos {

HostOption HostOptionOf(int, char**) { return HostOption::kNone; }

}  // namespace dos
