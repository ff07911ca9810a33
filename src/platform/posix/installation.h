// Where this installation keeps its own archiver, for a user who has none
// on PATH.
#pragma once

#include <string>

namespace dos::posix {

// The directory of the companion archiver (PKZIP.EXE) beside the running
// program: libexec/talypack beside its bin/, in the build tree and in an
// installation alike; "" when there is none.
std::string InstalledArchiverDirectory();

}  // namespace dos::posix
