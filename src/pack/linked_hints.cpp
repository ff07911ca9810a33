/*
 * Tells which linked files the list does not hold and how to add those on disk. MakeLinkedHints
 * skips what is listed, lets FindLinked look for the rest under the written name and the one
 * DosCut makes of it, and writes a line for each. The paths found are gathered on the way and go
 * through IncludeLines at the end, so the comments to paste follow all the other lines.
 */
#include "pack/linked_hints.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "pack/directory_search.h"
#include "platform/dos_rules.h"
#include "scan/unit_folders.h"

namespace talypack {

namespace {

// A special include comment longer than this is split, so that each stays
// well inside a source line of 255 characters.
constexpr std::size_t kIncludeCommentLength = 200;
constexpr std::string_view kIncludeOpener = "{TALLYPACK INCLUDE: ";

// The name DOS opens for a name: each part cut to 8 characters before its
// first dot and 3 after it.
std::string DosCut(std::string_view name) {
  std::string cut;
  std::size_t start = 0;
  if (name.size() >= 2 && name[1] == ':') {
    cut.assign(name.substr(0, 2));
    start = 2;
  }
  while (start <= name.size()) {
    std::size_t end = name.find('\\', start);
    if (end == std::string_view::npos) end = name.size();
    std::string_view part = name.substr(start, end - start);
    std::size_t dot = part.find('.');
    if (part == "." || part == ".." || dot == 0) {
      cut += part;
    } else {
      // "LONGFILENAME.OBJX" becomes "LONGFILE.OBJ". Without a dot the position is npos, so the
      // minimum is 8; in "A.B.C" the second dot ends the extension, which gives "A.B".
      cut += part.substr(0, std::min<std::size_t>(dot, 8));
      if (dot != std::string_view::npos) {
        std::string_view ext = part.substr(dot + 1);
        cut += '.';
        cut += ext.substr(0, std::min<std::size_t>(ext.find('.'), 3));
      }
    }
    if (end < name.size()) cut += '\\';
    start = end + 1;
  }
  return cut;
}

struct Place {
  std::string path;
  bool fCut = false;  // found only under the name DOS cuts it to
};

std::optional<Place> FindLinked(dos::Machine& machine, const LinkedRef& ref,
                                const std::vector<std::string>& folders, TreeAround& tree) {
  std::vector<std::string> names = {ref.name};
  if (std::string cut = DosCut(ref.name); cut != ref.name) names.push_back(cut);
  // The order decides which file is told: the name as written, then beside the file that names it,
  // then the folders in turn, with the full name before the cut one at each stage.
  std::vector<std::string> places = names;
  std::string_view namer = ref.namedIn;
  std::string beside(namer.substr(0, dos::LastPartStart(namer)));
  if (!beside.empty() && !IsRootedName(ref.name)) {
    for (const std::string& name : names) places.push_back(beside + name);
  }
  for (const std::string& folder : folders) {
    for (const std::string& name : names) {
      ShortText text(ShortText::kMaxLength);
      ShortText path;
      text = name;
      if (NameInFolder(folder, text, path)) places.push_back(path.Str());
    }
  }
  for (const std::string& path : places) {
    if (PathExists(machine, path))
      return Place{path, dos::LastPart(path) != dos::LastPart(ref.name)};
  }
  for (const std::string& name : names) {
    // The tree is asked for only when no direct path exists; the first folder it gives is taken.
    std::vector<std::string> holding = tree.Get().FoldersHolding(dos::LastPart(name));
    if (!holding.empty()) {
      std::string path = InFolder(holding.front(), dos::LastPart(name));
      return Place{path, dos::LastPart(path) != dos::LastPart(ref.name)};
    }
  }
  return std::nullopt;
}

}  // namespace

std::vector<std::string> IncludeLines(const std::string& opening,
                                      const std::vector<std::string>& names) {
  std::vector<std::string> lines;
  std::string comment;
  for (const std::string& name : names) {
    // The two ones are the comma and the closing "}"; opening is not counted. The opener has 20
    // characters, so thirteen names of 12 make 188, and a fourteenth would make 202 and starts a
    // new comment. A single name too long for the limit still gets a comment of its own.
    if (!comment.empty() && comment.size() + 1 + name.size() + 1 > kIncludeCommentLength) {
      lines.push_back(opening + comment + "}");
      comment.clear();
    }
    comment += (comment.empty() ? std::string(kIncludeOpener) : ",") + name;
  }
  if (!comment.empty()) lines.push_back(opening + comment + "}");
  return lines;
}

LinkedHints MakeLinkedHints(Context& context, const ListedNames& listed,
                            const std::vector<LinkedRef>& linked,
                            const std::vector<std::string>& folders, TreeAround& tree) {
  LinkedHints hints;
  std::vector<std::string> present;
  for (const LinkedRef& ref : linked) {
    if (listed.Holds(ref.name)) continue;
    std::optional<Place> place = FindLinked(context.machine, ref, folders, tree);
    // The list may hold the file under the path where it was found rather than the name in the
    // directive, so it is asked again before anything is counted.
    if (place && listed.Holds(place->path)) continue;
    ++hints.notListed;
    std::string what = ref.name + (ref.kind == LinkedKind::kObject ? " ({$L} in " : " ({$R} in ") +
                       ref.namedIn + ")";
    if (!place) {
      hints.lines.push_back(what + " is missing");
      continue;
    }
    std::string line = what + " is on disk but not in the list";
    // Tested first, because a cut name also differs from ref.name and would otherwise be told
    // without its reason.
    if (place->fCut) {
      line += ", as " + place->path + ", the name DOS opens for it";
    } else if (place->path != ref.name) {
      line += ", as " + place->path;
    }
    hints.lines.push_back(line);
    present.push_back(place->path);
  }
  std::vector<std::string> include = IncludeLines("add them with ", present);
  hints.lines.insert(hints.lines.end(), include.begin(), include.end());
  return hints;
}

}  // namespace talypack
