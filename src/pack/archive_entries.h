// The names of the entries an existing ZIP archive holds, read from its
// central directory, for telling what an archiver that adds to it keeps.
#pragma once

#include <string>
#include <vector>

#include "platform/dos.h"

namespace talypack {

// The entry names, upper case, with "\" between folders; no when the file
// is missing, longer than the search reads, or no archive it can read.
bool ReadArchiveEntries(dos::Machine& machine, const std::string& name,
                        std::vector<std::string>& entries);

}  // namespace talypack
