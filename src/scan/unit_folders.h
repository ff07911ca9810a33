// The folders of TALYPACK_DIRS: where a scanned name (from a uses clause or
// an include directive) is searched, in order, when it is not found where it
// is named, as a compiler searches its unit and include directories.
#pragma once

#include <string>
#include <vector>

#include "base/short_text.h"
#include "platform/dos.h"

namespace talypack {

// The entries of TALYPACK_DIRS (";" between them), upper-cased, empty ones
// left out; none when the variable is unset or empty.
std::vector<std::string> ReadUnitFolders(dos::Machine& machine);

// Yes for the errors of an open that sends the name on to the folders.
inline bool NotFoundWhereNamed(dos::Error error) {
  return error == dos::kFileNotFound || error == dos::kPathNotFound;
}

// Yes for a name that starts at a root or on a drive ("\TP\X.PAS",
// "C:X.PAS"): such a name is searched in the folders by its last part.
bool IsRootedName(std::string_view name);

// The name as the folder would hold it: the folder, a "\" and the name, or
// only its last part for a rooted name. False when the path would not fit
// in 255 characters.
bool NameInFolder(std::string_view folder, const ShortText& name, ShortText& path);

}  // namespace talypack
