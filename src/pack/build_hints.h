// What a build of the archive would still miss, said on standard error once
// the list is made and again when the archiver has run: where the files
// that were not found lie and the TALYPACK_DIRS value that finds them and
// all they use, the files that {$L}, {$LINK} and {$R} directives link and
// the build scripts and notes beside the main source that the list does not
// hold, what the compiler will still open by an absolute path, how -p lays
// out the folders, what an archive that was there before keeps, and a count
// of it all. Standard output and the list are not touched.
#pragma once

#include <string>
#include <vector>

#include "base/context.h"
#include "scan/file_list.h"

namespace talypack {

// The hint lines, each without its "talypack: " and its line end, the count
// last; none when there is nothing to say.
struct BuildHints {
  std::vector<std::string> beforeArchiver;
  // The same, with what the archiver's run keeps of an archive that was
  // there before.
  std::vector<std::string> afterArchiver;
};

// Every structure of the hints is made here, and only here, from the list:
// missing is the number of entries not on disk, as EmitAllEntries counted
// them.
BuildHints MakeBuildHints(Context& context, const FileList& list, int missing);

// Said after "Source file not found.": where below the current directory a
// source of that name lies, and where to run the tool from.
std::vector<std::string> MakeSourceHints(Context& context);

}  // namespace talypack
