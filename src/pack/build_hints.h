// What a build of the archive would still miss, said on standard error once
// the list is made and again when the archiver has run: the files that
// {$L}, {$LINK} and {$R} directives link and the list does not hold, where
// below the current directory a file that was not found lies and the folder
// TALYPACK_DIRS would name for it, and a count of it all. Standard output
// and the list are not touched.
#pragma once

#include <string>
#include <vector>

#include "base/context.h"
#include "scan/file_list.h"

namespace talypack {

// The hint lines, each without its "talypack: " and its line end; none when
// every entry is on disk and every linked file is in the list. missing is
// the number of entries not on disk, as EmitAllEntries counted them.
std::vector<std::string> MakeBuildHints(Context& context, const FileList& list, int missing);

}  // namespace talypack
