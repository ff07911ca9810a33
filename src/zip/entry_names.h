// How a DOS name becomes the name of an archive entry, and how a name on
// the command line picks entries of an archive.
#pragma once

#include <string>
#include <string_view>

namespace talyzip {

// The entry name of a file named by a DOS name: upper case, "/" between
// directories. Without paths only the last part is kept. With paths the
// drive, the root and every "." and ".." part are dropped, so an entry can
// never point outside the directory it is extracted into.
std::string EntryName(std::string_view dosName, bool fPaths);

// Whether a name from the command line (wildcards allowed) selects an entry:
// compared with the whole entry name, ignoring letter case, "\" read as "/";
// "*" runs across "/" as well, so "*.BAK" selects every .BAK entry.
bool SelectsEntry(std::string_view pattern, std::string_view entryName);

}  // namespace talyzip
