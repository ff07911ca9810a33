// Where the files that were not found lie, and the TALYPACK_DIRS value that
// finds them all at once: each missing name is looked for in the folders
// the project tells its compiler, then in the tree around the current
// directory, nearest first; the files that the folders would bring in are
// read and scanned in memory as the run would scan them, and what they name
// is looked for in turn, so that the advice needs no second round.
#pragma once

#include <string>
#include <vector>

#include "base/context.h"
#include "pack/compiler_folders.h"
#include "pack/tree_search.h"
#include "scan/file_list.h"
#include "scan/line_scanner.h"

namespace talypack {

// A linked file named by a file the advice would bring in.
struct LinkedInClosure {
  std::string name;
  LinkedKind kind;
  std::string namedIn;  // the path of the file that names it
};

struct FolderAdvice {
  std::vector<std::string> lines;  // each without "talypack: "
  // The folders of TALYPACK_DIRS with those advised behind them.
  std::vector<std::string> folders;
  std::vector<LinkedInClosure> linked;
  // Rooted names ("C:\TP\UNITS\X.INC") found through a folder, with the
  // path found: the compiler still opens them where they are named.
  std::vector<std::pair<std::string, std::string>> rootedFound;
};

// The advice for the list's missing entries; the tree is read once, by
// the caller, with its parents.
FolderAdvice AdviseFolders(Context& context, const FileList& list, const TreeSearch& tree,
                           const std::vector<CompilerFolder>& compilerFolders);

}  // namespace talypack
