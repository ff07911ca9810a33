// The hints about the files that {$L}, {$LINK} and {$R} directives link:
// where each is on disk, whether the list holds it there, and the special
// include comments that add those it does not.
#pragma once

#include <string>
#include <vector>

#include "base/context.h"
#include "pack/listed_names.h"
#include "pack/tree_search.h"
#include "scan/line_scanner.h"

namespace talypack {

// A linked file as a directive names it, and the path of the file that
// names it.
struct LinkedRef {
  std::string name;
  LinkedKind kind;
  std::string namedIn;
};

struct LinkedHints {
  std::vector<std::string> lines;
  int notListed = 0;
};

// Each linked file is looked for as named, beside the file that names it,
// in the folders, and in the tree; at each place under its name and then
// under the name DOS opens for it.
LinkedHints MakeLinkedHints(Context& context, const ListedNames& listed,
                            const std::vector<LinkedRef>& linked,
                            const std::vector<std::string>& folders, TreeAround& tree);

// The lines "opening{TALLYPACK INCLUDE: a,b,...}" that add the names, each
// comment short enough for one source line.
std::vector<std::string> IncludeLines(const std::string& opening,
                                      const std::vector<std::string>& names);

}  // namespace talypack
