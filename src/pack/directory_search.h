// Whether a name is on the disk, asked as a directory search for entries of
// every kind, so hidden and system files and directories count as present,
// and a name with "*" or "?" counts when anything matches it.
#pragma once

#include <string_view>

#include "base/short_text.h"
#include "platform/dos.h"

namespace talypack {

// The search takes at most the first characters of the name that the
// machine's search holds (79 on DOS). Every error
// of the search (no such file or directory, invalid drive, device not ready)
// counts as absent. On success entryName, when given, holds the matched
// entry's name as the directory lists it.
bool EntryExists(dos::Machine& machine, const ShortText& name, ShortText* entryName = nullptr);

// The same for a path of any length; one longer than a text holds is not
// there.
bool PathExists(dos::Machine& machine, std::string_view path);

}  // namespace talypack
