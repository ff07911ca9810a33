// The host's errno values as DOS error numbers.
#pragma once

#include <string>

#include "platform/dos.h"

namespace dos::posix {

// A name that is not there: 2 when its directory exists, 3 when the
// directory on the way is missing (or is no directory).
Error MissingNameError(const std::string& hostPath);

// Failures of opening, creating, erasing or looking up a name.
Error NameError(int err, const std::string& hostPath);
// Failures of writing or closing: bytes that cannot all reach the disk.
Error WriteError(int err);
Error ReadError(int err);

}  // namespace dos::posix
