#include "pack/build_hints.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "pack/list_writer.h"
#include "pack/tree_search.h"
#include "platform/dos_rules.h"
#include "scan/unit_folders.h"

namespace talypack {

namespace {

// A special include comment longer than this is split, so that each stays
// well inside a source line of 255 characters.
constexpr std::size_t kIncludeCommentLength = 200;
constexpr std::string_view kIncludeOpener = "{TALLYPACK INCLUDE: ";

std::string_view LastPart(std::string_view name) { return name.substr(dos::LastPartStart(name)); }

// An entry with wildcards takes in a name of the same directory part whose
// last part it matches, as the archiver's expansion of it does.
bool PatternTakesIn(std::string_view pattern, std::string_view name) {
  std::size_t patternDir = dos::LastPartStart(pattern);
  std::size_t nameDir = dos::LastPartStart(name);
  return pattern.substr(0, patternDir) == name.substr(0, nameDir) &&
         dos::WildcardMatch(pattern.substr(patternDir), name.substr(nameDir));
}

class HintMaker {
 public:
  HintMaker(Context& context, const FileList& list) : context_(context), list_(list) {
    for (const FileNode* node = list.Head; node != nullptr; node = node->Next) {
      ++listed_;
      if (node->fExplicit && dos::HasWildcard(node->Name)) patterns_.push_back(node);
    }
  }

  void TellLinkedFiles() {
    std::vector<std::string> present;
    for (const LinkedFile* linked = list_.LinkedHead; linked != nullptr; linked = linked->Next) {
      if (InList(linked->Name)) continue;
      ++linkedNotListed_;
      std::string what = linked->Name.Str() +
                         (linked->kind == LinkedKind::kObject ? " ({$L} in " : " ({$R} in ") +
                         NamerOf(*linked) + ")";
      ShortText path;
      if (FindLinked(linked->Name, path)) {
        lines_.push_back(what + " is on disk but not in the list" +
                         (TextEqual(path, linked->Name) ? "" : ", as " + path.Str()));
        present.push_back(path.Str());
      } else {
        lines_.push_back(what + " is missing");
      }
    }
    TellIncludeLines(present);
  }

  void TellWhereMissingFilesLie() {
    std::unordered_set<std::string> wanted;
    for (const FileNode* node = list_.Head; node != nullptr; node = node->Next) {
      if (IsSought(*node)) wanted.emplace(LastPart(node->Name));
    }
    if (wanted.empty()) return;
    tree_.emplace(context_.machine, wanted);
    for (const FileNode* node = list_.Head; node != nullptr; node = node->Next) {
      if (IsSought(*node)) TellWhereItLies(*node);
    }
    if (tree_->fCut) {
      lines_.push_back("the search below this directory stopped after " +
                       std::to_string(TreeSearch::kEntryBudget) + " entries");
    }
    if (advised_.empty()) return;
    std::string value;
    for (const std::string& folder : context_.UnitFolders) value += folder + ";";
    for (const std::string& folder : advised_) value += folder + ";";
    value.pop_back();
    lines_.push_back("TALYPACK_DIRS=" + value + " would find them");
  }

  std::vector<std::string> Lines(int missing) {
    if (missing == 0 && linkedNotListed_ == 0) return {};
    int listed = listed_ + 1;  // the main source
    lines_.push_back(std::to_string(listed) + " files listed, " + std::to_string(listed - missing) +
                     " found, " + std::to_string(missing) + " not found; " +
                     std::to_string(linkedNotListed_) +
                     " object and resource files not in the list");
    return std::move(lines_);
  }

 private:
  // A file not on disk, under a name that can lie elsewhere.
  static bool IsSought(const FileNode& node) {
    return node.fMissing && !dos::HasWildcard(node.Name);
  }

  bool InList(const ShortText& name) const {
    if (list_.IsListed(name)) return true;
    return std::any_of(patterns_.begin(), patterns_.end(), [&](const FileNode* pattern) {
      return PatternTakesIn(pattern->Name, name);
    });
  }

  std::string NamerOf(const LinkedFile& linked) const {
    return linked.namedIn != nullptr ? PathOf(*linked.namedIn).Str()
                                     : context_.settings.SourceName.Str();
  }

  // Where the linked file is: as named, else in a unit folder.
  bool FindLinked(const ShortText& name, ShortText& path) {
    path = name;
    if (EntryExists(context_.machine, path)) return true;
    for (const std::string& folder : context_.UnitFolders) {
      if (NameInFolder(folder, name, path) && EntryExists(context_.machine, path)) return true;
    }
    return false;
  }

  // The special include comments that would add the files, each short
  // enough for one source line.
  void TellIncludeLines(const std::vector<std::string>& names) {
    std::string comment;
    for (const std::string& name : names) {
      if (!comment.empty() && comment.size() + 1 + name.size() + 1 > kIncludeCommentLength) {
        lines_.push_back("add them with " + comment + "}");
        comment.clear();
      }
      comment += (comment.empty() ? std::string(kIncludeOpener) : ",") + name;
    }
    if (!comment.empty()) lines_.push_back("add them with " + comment + "}");
  }

  // The folder TALYPACK_DIRS would name so that the folder given (where the
  // file lies) finds the node's name; none when it cannot: an explicit name
  // is never searched, and a name with a directory part needs a folder that
  // ends in that part.
  std::optional<std::string> FolderToName(const FileNode& node, const std::string& folder) const {
    std::string_view name = node.Name;
    if (node.fExplicit) return std::nullopt;
    if (IsRootedName(name)) return folder.empty() ? "." : folder;
    std::string_view dir = name.substr(0, dos::LastPartStart(name));
    if (dir.empty()) return folder.empty() ? std::nullopt : std::optional<std::string>(folder);
    dir.remove_suffix(1);  // its "\"
    if (folder.size() <= dir.size() || !std::string_view(folder).ends_with(dir) ||
        folder[folder.size() - dir.size() - 1] != '\\') {
      return std::nullopt;
    }
    return folder.substr(0, folder.size() - dir.size() - 1);
  }

  void TellWhereItLies(const FileNode& node) {
    std::string_view last = LastPart(node.Name);
    const std::vector<std::string>& folders = tree_->FoldersHolding(last);
    if (folders.empty()) return;
    // The first folder that TALYPACK_DIRS could name, else the shallowest.
    const std::string* where = &folders.front();
    std::optional<std::string> toName;
    for (const std::string& folder : folders) {
      if ((toName = FolderToName(node, folder))) {
        where = &folder;
        break;
      }
    }
    std::string path = where->empty() ? std::string(last) : *where + "\\" + std::string(last);
    // The current directory's own file is the one the name missed only for
    // a name with a directory part; then it is no help to name it.
    if (path == node.Name.View()) return;
    std::string line = node.Name.Str() + " not found, but " + path + " is on disk";
    if (toName) {
      line += ": name " + *toName + " in TALYPACK_DIRS";
      if (std::find(advised_.begin(), advised_.end(), *toName) == advised_.end()) {
        advised_.push_back(*toName);
      }
    }
    lines_.push_back(line);
  }

  Context& context_;
  const FileList& list_;
  int listed_ = 0;
  std::vector<const FileNode*> patterns_;
  std::optional<TreeSearch> tree_;
  std::vector<std::string> lines_;
  std::vector<std::string> advised_;
  int linkedNotListed_ = 0;
};

}  // namespace

std::vector<std::string> MakeBuildHints(Context& context, const FileList& list, int missing) {
  HintMaker maker(context, list);
  maker.TellLinkedFiles();
  maker.TellWhereMissingFilesLie();
  return maker.Lines(missing);
}

}  // namespace talypack
