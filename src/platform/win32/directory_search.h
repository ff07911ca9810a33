// The DOS directory search on Windows: the directory is listed and its long
// names are matched by the shared DOS wildcard rules, never by Windows' own
// matcher (which also tries each short name, so that "*.PAS" would find
// "X.PASCAL" through "X~1.PAS").
#pragma once

#include <string>
#include <string_view>

#include "platform/dos.h"

namespace dos::win32 {

// The first entry the DOS name finds, as its upper-case name in the OEM code
// page: for a name with wildcards in its last part the match that sorts
// first by bytes, "." and ".." never matching; else the entry itself.
Error FindFirstEntry(std::string_view dosName, std::string& entryName);

}  // namespace dos::win32
