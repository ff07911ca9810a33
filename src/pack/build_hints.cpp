#include "pack/build_hints.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "pack/archive_entries.h"
#include "pack/compiler_folders.h"
#include "pack/directory_search.h"
#include "pack/folder_advice.h"
#include "pack/listed_names.h"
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

// The directory part of a name with its closing "\" or ":", or "".
std::string DirOf(std::string_view name) {
  return std::string(name.substr(0, dos::LastPartStart(name)));
}

std::string WithoutClosingSeparator(std::string dir) {
  if (!dir.empty() && dir.back() == '\\') dir.pop_back();
  return dir;
}

// The name as the command line takes it: ".PAS" is added to a name
// without extension.
std::string AsTyped(std::string_view lastPart) {
  if (lastPart.ends_with(".PAS")) lastPart.remove_suffix(4);
  return std::string(lastPart);
}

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

// The stored path -p gives a folder: its parts without drive, "." and "..".
std::string StoredFolder(std::string_view folder) {
  if (folder.size() >= 2 && folder[1] == ':') folder.remove_prefix(2);
  std::string stored;
  std::size_t start = 0;
  while (start <= folder.size()) {
    std::size_t end = folder.find('\\', start);
    if (end == std::string_view::npos) end = folder.size();
    std::string_view part = folder.substr(start, end - start);
    if (!part.empty() && part != "." && part != "..") {
      stored += (stored.empty() ? "" : "\\") + std::string(part);
    }
    start = end + 1;
  }
  return stored;
}

bool AsksForPaths(std::string_view zipParms) {
  for (const std::string& word : dos::SplitCommandTail(zipParms)) {
    if (word == "-p" || word == "-P") return true;
  }
  return false;
}

void AddOnce(std::vector<std::string>& values, const std::string& value) {
  if (std::find(values.begin(), values.end(), value) == values.end()) values.push_back(value);
}

struct LinkedRef {
  std::string name;
  LinkedKind kind;
  std::string namedIn;
};

struct Place {
  std::string path;
  bool fCut = false;  // found only under the name DOS cuts it to
};

class HintMaker {
 public:
  HintMaker(Context& context, const FileList& list, int missing)
      : context_(context), list_(list), listed_(list), missing_(missing) {
    folders_ = context.UnitFolders;
    sourceDir_ = DirOf(context.settings.SourceName);
    for (const FileNode* node = list.Head; node != nullptr; node = node->Next) {
      if (node->fMissing && !dos::HasWildcard(node->Name)) ++sought_;
      if (node->Found != nullptr && IsRootedName(node->Name)) {
        rootedFound_.push_back({node->Name.Str(), node->Found->Str()});
      }
    }
    for (const LinkedFile* linked = list.LinkedHead; linked != nullptr; linked = linked->Next) {
      linked_.push_back({linked->Name.Str(), linked->kind,
                         linked->namedIn != nullptr ? PathOf(*linked->namedIn).Str()
                                                    : context.settings.SourceName.Str()});
    }
  }

  BuildHints Make() {
    if (sought_ > 0 && !sourceDir_.empty()) {
      TellRunFromSourceFolder();
    } else if (sought_ > 0) {
      TellWhereMissingFilesLie();
    }
    TellLinkedFiles();
    TellBuildScripts();
    TellRootedIncludes();
    TellPathLayout();
    BuildHints hints;
    std::optional<std::string> kept = KeptEntries();
    if (lines_.empty() && missing_ == 0 && linkedNotListed_ == 0 && !kept) return hints;
    std::string count = CountLine();
    if (!lines_.empty() || missing_ > 0 || linkedNotListed_ > 0) {
      hints.beforeArchiver = lines_;
      hints.beforeArchiver.push_back(count);
    }
    hints.afterArchiver = lines_;
    if (kept) hints.afterArchiver.push_back(*kept);
    hints.afterArchiver.push_back(count);
    return hints;
  }

 private:
  // The tree around the current directory, read once, when a hint first
  // needs it.
  const TreeSearch& Tree() {
    if (!tree_) tree_.emplace(context_.machine, true);
    return *tree_;
  }

  // A main source named with its folder: the files it names are looked for
  // here, not beside it, and naming its folder in TALYPACK_DIRS would
  // archive them under paths the compiler does not use.
  void TellRunFromSourceFolder() {
    std::string_view source = context_.settings.SourceName;
    lines_.push_back(std::string(source) +
                     " is named with its folder, so the files it uses are looked for here: run "
                     "talypack " +
                     AsTyped(LastPart(source)) + " from " + WithoutClosingSeparator(sourceDir_));
  }

  void TellWhereMissingFilesLie() {
    const TreeSearch& tree = Tree();
    std::vector<std::string> scripts;
    for (const dos::ListedEntry& entry : tree.CurrentEntries()) {
      if (!entry.fDirectory && IsBuildScript(entry.name)) scripts.push_back(entry.name);
    }
    FolderAdvice advice =
        AdviseFolders(context_, list_, tree, ReadCompilerFolders(context_.machine, "", scripts));
    lines_.insert(lines_.end(), advice.lines.begin(), advice.lines.end());
    for (const std::string& root : tree.cutRoots) {
      lines_.push_back("the search below " + (root.empty() ? std::string("this directory") : root) +
                       " stopped after " + std::to_string(TreeSearch::kEntryBudget) + " entries");
    }
    folders_ = advice.folders;
    for (const LinkedInClosure& linked : advice.linked) {
      bool fKnown = std::any_of(linked_.begin(), linked_.end(),
                                [&](const LinkedRef& ref) { return ref.name == linked.name; });
      if (!fKnown) linked_.push_back({linked.name, linked.kind, linked.namedIn});
    }
    rootedFound_.insert(rootedFound_.end(), advice.rootedFound.begin(), advice.rootedFound.end());
  }

  bool Exists(const std::string& path) {
    ShortText text(255);
    if (path.size() > 255) return false;
    text = path;
    return EntryExists(context_.machine, text);
  }

  // Where a linked file is: as named, beside the file that names it, in a
  // folder of TALYPACK_DIRS (with those advised), else the nearest in the
  // tree; at each place under its name and then under the name DOS cuts it
  // to.
  std::optional<Place> FindLinked(const LinkedRef& ref) {
    std::vector<std::string> names = {ref.name};
    if (std::string cut = DosCut(ref.name); cut != ref.name) names.push_back(cut);
    std::vector<std::string> places;
    for (const std::string& name : names) places.push_back(name);
    std::string beside = DirOf(ref.namedIn);
    bool fRooted = IsRootedName(ref.name);
    for (const std::string& folder : folders_) {
      for (const std::string& name : names) {
        ShortText text(255);
        ShortText path;
        text = name;
        if (NameInFolder(folder, text, path)) places.push_back(path.Str());
      }
    }
    if (!beside.empty() && !fRooted) {
      std::vector<std::string> besides;
      for (const std::string& name : names) besides.push_back(beside + name);
      places.insert(places.begin() + static_cast<long>(names.size()), besides.begin(),
                    besides.end());
    }
    for (const std::string& path : places) {
      if (Exists(path)) return Place{path, LastPart(path) != LastPart(ref.name)};
    }
    for (const std::string& name : names) {
      std::vector<std::string> holding = Tree().FoldersHolding(LastPart(name));
      if (!holding.empty()) {
        std::string path = InFolder(holding.front(), LastPart(name));
        return Place{path, LastPart(path) != LastPart(ref.name)};
      }
    }
    return std::nullopt;
  }

  void TellLinkedFiles() {
    std::vector<std::string> present;
    for (const LinkedRef& ref : linked_) {
      if (listed_.Holds(ref.name)) continue;
      std::optional<Place> place = FindLinked(ref);
      if (place && listed_.Holds(place->path)) continue;
      ++linkedNotListed_;
      std::string what = ref.name +
                         (ref.kind == LinkedKind::kObject ? " ({$L} in " : " ({$R} in ") +
                         ref.namedIn + ")";
      if (!place) {
        lines_.push_back(what + " is missing");
        continue;
      }
      std::string line = what + " is on disk but not in the list";
      if (place->fCut) {
        line += ", as " + place->path + ", the name DOS opens for it";
      } else if (place->path != ref.name) {
        line += ", as " + place->path;
      }
      lines_.push_back(line);
      present.push_back(place->path);
    }
    TellIncludeLines("add them with ", present);
  }

  // The build scripts and notes beside the main source that the list does
  // not hold: one special include that adds them.
  void TellBuildScripts() {
    const std::vector<dos::ListedEntry>* entries = nullptr;
    std::vector<dos::ListedEntry> listing;
    if (sourceDir_.empty() && tree_) {
      entries = &tree_->CurrentEntries();
    } else if (context_.machine.ListDirectory(sourceDir_, TreeSearch::kEntryBudget, listing) ==
               dos::kOk) {
      entries = &listing;
    }
    if (entries == nullptr) return;
    std::vector<std::string> scripts;
    for (const dos::ListedEntry& entry : *entries) {
      if (entry.fDirectory || entry.name.empty() || entry.name.front() == '.') continue;
      if (!IsBuildScript(entry.name) && !entry.name.starts_with("READ")) continue;
      if (entry.name.starts_with("PKZIP.")) continue;  // the archiver's, not the program's
      std::string path = sourceDir_ + entry.name;
      if (!listed_.Holds(path)) scripts.push_back(path);
    }
    std::sort(scripts.begin(), scripts.end());
    TellIncludeLines("build scripts and notes not in the list: add them with ", scripts);
  }

  // The special include comments that would add the files, each short
  // enough for one source line.
  void TellIncludeLines(const std::string& opening, const std::vector<std::string>& names) {
    std::string comment;
    for (const std::string& name : names) {
      if (!comment.empty() && comment.size() + 1 + name.size() + 1 > kIncludeCommentLength) {
        lines_.push_back(opening + comment + "}");
        comment.clear();
      }
      comment += (comment.empty() ? std::string(kIncludeOpener) : ",") + name;
    }
    if (!comment.empty()) lines_.push_back(opening + comment + "}");
  }

  // An include by an absolute path found through a folder is archived, but
  // the compiler still opens the path: once per folder the sources name.
  void TellRootedIncludes() {
    std::vector<std::string> told;
    for (const auto& [name, found] : rootedFound_) {
      std::string folder = WithoutClosingSeparator(DirOf(name));
      if (folder.empty() || std::find(told.begin(), told.end(), folder) != told.end()) continue;
      told.push_back(folder);
      lines_.push_back(name + " is archived as " + found + ", but the compiler opens it in " +
                       folder + ": where the archive is built, make " + folder +
                       ", SUBST a drive for it, or change the include to name " +
                       std::string(LastPart(name)) + " alone");
    }
  }

  // With -p the folders of TALYPACK_DIRS are stored without their drive and
  // "..": the switches that build the unpacked tree.
  void TellPathLayout() {
    if (!AsksForPaths(context_.settings.ZipParms)) return;
    std::vector<std::string> folders;
    std::vector<std::string> units;
    std::vector<std::string> includes;
    for (const FileNode* node = list_.Head; node != nullptr; node = node->Next) {
      if (node->Found == nullptr) continue;
      std::string_view found = *node->Found;
      for (const std::string& folder : context_.UnitFolders) {
        std::string prefix = folder.back() == '\\' || folder.back() == ':' ? folder : folder + "\\";
        if (!found.starts_with(prefix)) continue;
        AddOnce(folders, folder);
        std::string stored = StoredFolder(folder);
        if (!stored.empty())
          AddOnce(node->Name.View().ends_with(".PAS") ? units : includes, stored);
        break;
      }
    }
    if (folders.empty()) return;
    std::string line = "with -p the archive stores ";
    for (std::size_t i = 0; i < folders.size(); ++i) {
      std::string stored = StoredFolder(folders[i]);
      line += (i == 0                    ? ""
               : i + 1 == folders.size() ? " and "
                                         : ", ") +
              folders[i] + " as " +
              (stored.empty() ? std::string("the archive's root") : stored + "\\");
    }
    auto joined = [](const std::vector<std::string>& values) {
      std::string text;
      for (const std::string& value : values) text += (text.empty() ? "" : ";") + value;
      return text;
    };
    std::string switches;
    if (!units.empty()) switches += "/U" + joined(units);
    if (!includes.empty()) switches += (switches.empty() ? "/I" : " /I") + joined(includes);
    if (!switches.empty()) line += ": build the unpacked tree with " + switches;
    lines_.push_back(line);
  }

  // What the archiver keeps of an archive of the same name that was there
  // before: its entries that the list does not name.
  std::optional<std::string> KeptEntries() {
    if (context_.settings.fLog) return std::nullopt;
    std::string archive = context_.settings.ZipName.Str() + ".ZIP";
    std::vector<std::string> entries;
    if (!ReadArchiveEntries(context_.machine, archive, entries)) return std::nullopt;
    std::string source(LastPart(context_.settings.SourceName));
    int kept = 0;
    for (const std::string& entry : entries) {
      std::string_view last = LastPart(entry);
      if (last == source || listed_.HoldsLastPart(last)) continue;
      if (last.ends_with(".TPU")) {
        std::string unit = std::string(last.substr(0, last.size() - 4)) + ".PAS";
        if (unit == source || listed_.HoldsLastPart(unit)) continue;
      }
      ++kept;
    }
    if (kept == 0) return std::nullopt;
    return archive + " was there before with " + std::to_string(kept) +
           " entries the list does not name, and the archiver kept them: delete " + archive +
           " first for an archive of the list alone";
  }

  std::string CountLine() const {
    int listed = listed_.count + 1;  // the main source
    return std::to_string(listed) + " files listed, " + std::to_string(listed - missing_) +
           " found, " + std::to_string(missing_) + " not found; " +
           std::to_string(linkedNotListed_) + " object and resource files not in the list";
  }

  Context& context_;
  const FileList& list_;
  ListedNames listed_;
  int missing_;
  int sought_ = 0;
  std::string sourceDir_;
  std::vector<std::string> folders_;
  std::vector<LinkedRef> linked_;
  std::vector<std::pair<std::string, std::string>> rootedFound_;
  std::optional<TreeSearch> tree_;
  std::vector<std::string> lines_;
  int linkedNotListed_ = 0;
};

}  // namespace

BuildHints MakeBuildHints(Context& context, const FileList& list, int missing) {
  return HintMaker(context, list, missing).Make();
}

std::vector<std::string> MakeSourceHints(Context& context) {
  std::string_view source = context.settings.SourceName;
  std::string_view last = LastPart(source);
  TreeSearch tree(context.machine, false);
  std::vector<std::string> folders = tree.FoldersHolding(last);
  if (folders.empty()) return {};
  std::string where = folders.front().empty() ? "this directory" : folders.front();
  std::string line = std::string(last) + " lies in " + where + ": run talypack " + AsTyped(last) +
                     (folders.front().empty() ? " here" : " from " + folders.front());
  line += AlsoIn(folders);
  return {line};
}

}  // namespace talypack
