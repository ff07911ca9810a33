/*
 * Gathers what a run can tell its user about missing files, linked files, build scripts and
 * archive layout, and sorts it into lines for before and after the archiver. A HintMaker first
 * collects facts from the file list, then its steps append to one shared set of lines. The order
 * matters: the search for missing files can replace the folders and add linked files that the
 * later steps read. A separate function advises where a main source lies, without needing a list.
 */
#include "pack/build_hints.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "pack/archive_hints.h"
#include "pack/compiler_folders.h"
#include "pack/folder_advice.h"
#include "pack/linked_hints.h"
#include "pack/listed_names.h"
#include "pack/tree_search.h"
#include "platform/dos_rules.h"
#include "scan/unit_folders.h"

namespace talypack {

namespace {

// The directory part of a name with its closing "\" or ":", or "".
std::string DirOf(std::string_view name) {
  return std::string(name.substr(0, dos::LastPartStart(name)));
}

// Only a backslash is dropped: "SRC\" becomes "SRC", while "C:" keeps its colon.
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

// Holds the state of one round of hints. Make appends to lines_, so an object serves for a single
// call; the context and the list must outlive it.
class HintMaker {
 public:
  HintMaker(Context& context, const FileList& list, int missing)
      : context_(context), list_(list), listed_(list), missing_(missing), tree_(context.machine) {
    folders_ = context.UnitFolders;
    sourceDir_ = DirOf(context.settings.SourceName);
    for (const FileNode* node = list.Head; node != nullptr; node = node->Next) {
      // A wildcard that matched nothing has no single name to look for, so it does not start a
      // search. It can still be part of missing_, which the caller counted.
      if (node->fMissing && !dos::HasWildcard(node->Name)) ++sought_;
      if (node->Found != nullptr && IsRootedName(node->Name)) {
        rootedFound_.push_back({node->Name.Str(), node->Found->Str()});
      }
    }
    for (const LinkedFile* linked = list.LinkedHead; linked != nullptr; linked = linked->Next) {
      // Without a naming node, the main source is given as the file that names the linked one.
      linked_.push_back({linked->Name.Str(), linked->kind,
                         linked->namedIn != nullptr ? PathOf(*linked->namedIn).Str()
                                                    : context.settings.SourceName.Str()});
    }
  }

  BuildHints Make() {
    // A source in another folder gets only the advice to run from there; the tree is searched for
    // missing files only when the source is named without a folder.
    if (sought_ > 0 && !sourceDir_.empty()) {
      TellRunFromSourceFolder();
    } else if (sought_ > 0) {
      TellWhereMissingFilesLie();
    }
    // Must follow the search above, which may have changed folders_ and linked_, and must precede
    // CountLine, which prints linkedNotListed_.
    LinkedHints linked = MakeLinkedHints(context_, listed_, linked_, folders_, tree_);
    lines_.insert(lines_.end(), linked.lines.begin(), linked.lines.end());
    linkedNotListed_ = linked.notListed;
    TellBuildScripts();
    TellRootedIncludes();
    if (std::optional<std::string> layout = MakePathLayoutHint(context_, list_)) {
      lines_.push_back(*layout);
    }
    BuildHints hints;
    std::optional<std::string> kept = MakeKeptEntriesHint(context_, listed_);
    if (lines_.empty() && missing_ == 0 && linkedNotListed_ == 0 && !kept) return hints;
    std::string count = CountLine();
    // Kept entries alone bring no lines before the archiver. With nothing else to tell and 3 kept
    // entries, beforeArchiver stays empty and afterArchiver gets the kept line and the count.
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
  // A main source named with its folder: the files it names are looked for
  // here, not beside it, and naming its folder in TALYPACK_DIRS would
  // archive them under paths the compiler does not use.
  void TellRunFromSourceFolder() {
    // For "SRC\MAIN.PAS" the advice is to run talypack MAIN from SRC.
    std::string_view source = context_.settings.SourceName;
    lines_.push_back(std::string(source) +
                     " is named with its folder, so the files it uses are looked for here: run "
                     "talypack " +
                     AsTyped(dos::LastPart(source)) + " from " +
                     WithoutClosingSeparator(sourceDir_));
  }

  void TellWhereMissingFilesLie() {
    const TreeSearch& tree = tree_.Get();
    std::vector<std::string> scripts;
    // The source has no folder part on this path, so the current directory's scripts are the ones
    // beside it.
    for (const dos::ListedEntry& entry : tree.CurrentEntries()) {
      if (!entry.fDirectory && IsBuildScript(entry.name)) scripts.push_back(entry.name);
    }
    FolderAdvice advice =
        AdviseFolders(context_, list_, tree, ReadCompilerFolders(context_.machine, "", scripts));
    lines_.insert(lines_.end(), advice.lines.begin(), advice.lines.end());
    // A cut search may have missed files, so the user is told which roots were not read to their
    // end. An empty root stands for the current directory.
    for (const std::string& root : tree.cutRoots) {
      lines_.push_back("the search below " + (root.empty() ? std::string("this directory") : root) +
                       " stopped after " + std::to_string(TreeSearch::kEntryBudget) + " entries");
    }
    // Replaces this object's copy only; context.UnitFolders stays as it was.
    folders_ = advice.folders;
    for (const LinkedInClosure& linked : advice.linked) {
      // Compared by name alone, so a file already known from the list keeps the source first noted
      // as naming it.
      bool fKnown = std::any_of(linked_.begin(), linked_.end(),
                                [&](const LinkedRef& ref) { return ref.name == linked.name; });
      if (!fKnown) linked_.push_back({linked.name, linked.kind, linked.namedIn});
    }
    rootedFound_.insert(rootedFound_.end(), advice.rootedFound.begin(), advice.rootedFound.end());
  }

  // The build scripts and notes beside the main source that the list does
  // not hold: one special include that adds them.
  void TellBuildScripts() {
    const std::vector<dos::ListedEntry>* entries = nullptr;
    std::vector<dos::ListedEntry> listing;
    // Reuses the listing when the tree has already been read; otherwise one directory is listed
    // rather than a whole tree searched. If that listing fails, the hint is left out.
    if (sourceDir_.empty() && tree_.IfRead() != nullptr) {
      entries = &tree_.IfRead()->CurrentEntries();
    } else if (context_.machine.ListDirectory(sourceDir_, TreeSearch::kEntryBudget, listing) ==
               dos::kOk) {
      entries = &listing;
    }
    if (entries == nullptr) return;
    std::vector<std::string> scripts;
    for (const dos::ListedEntry& entry : *entries) {
      if (entry.fDirectory || entry.name.empty() || entry.name.front() == '.') continue;
      // "READ" is tested as a prefix, so README.TXT and READ.ME both pass.
      if (!IsBuildScript(entry.name) && !entry.name.starts_with("READ")) continue;
      if (entry.name.starts_with("PKZIP.")) continue;  // the archiver's, not the program's
      // The path carries the source's folder, so that the list is asked for the file as it would
      // be named from here.
      std::string path = sourceDir_ + entry.name;
      if (!listed_.Holds(path)) scripts.push_back(path);
    }
    // Makes the hint independent of the order in which the directory lists its entries.
    std::sort(scripts.begin(), scripts.end());
    std::vector<std::string> include =
        IncludeLines("build scripts and notes not in the list: add them with ", scripts);
    lines_.insert(lines_.end(), include.begin(), include.end());
  }

  // An include by an absolute path found through a folder is archived, but
  // the compiler still opens the path: once per folder the sources name.
  void TellRootedIncludes() {
    std::vector<std::string> told;
    for (const auto& [name, found] : rootedFound_) {
      std::string folder = WithoutClosingSeparator(DirOf(name));
      // C:\INC\A.INC and C:\INC\B.INC give one line, worded with the first of them. A name
      // directly under "\" leaves an empty folder and is passed over.
      if (folder.empty() || std::find(told.begin(), told.end(), folder) != told.end()) continue;
      told.push_back(folder);
      lines_.push_back(name + " is archived as " + found + ", but the compiler opens it in " +
                       folder + ": where the archive is built, make " + folder +
                       ", SUBST a drive for it, or change the include to name " +
                       std::string(dos::LastPart(name)) + " alone");
    }
  }

  std::string CountLine() const {
    // With listed_.count 9 and missing_ 2, the line says 10 listed, 8 found, 2 not found. missing_
    // must therefore count entries of this same list.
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
  // Starts as a copy of the context's folders and is replaced by the advised ones after a search.
  std::vector<std::string> folders_;
  std::vector<LinkedRef> linked_;
  std::vector<std::pair<std::string, std::string>> rootedFound_;
  // Shared by the steps, so that a tree read for the missing files also serves the linked files
  // and the scripts.
  TreeAround tree_;
  std::vector<std::string> lines_;
  int linkedNotListed_ = 0;
};

}  // namespace

BuildHints MakeBuildHints(Context& context, const FileList& list, int missing) {
  return HintMaker(context, list, missing).Make();
}

std::vector<std::string> MakeSourceHints(Context& context) {
  std::string_view source = context.settings.SourceName;
  std::string_view last = dos::LastPart(source);
  TreeSearch tree(context.machine, false);
  // Searches by the last part alone, so a wrong folder typed before the name does not hide the
  // file.
  std::vector<std::string> folders = tree.FoldersHolding(last);
  if (folders.empty()) return {};
  // An empty folder name means the current directory. If the first folder is "SRC", MAIN.PAS gives
  // "run talypack MAIN from SRC"; if it is empty, the line ends in "here".
  std::string where = folders.front().empty() ? "this directory" : folders.front();
  std::string line = std::string(last) + " lies in " + where + ": run talypack " + AsTyped(last) +
                     (folders.front().empty() ? " here" : " from " + folders.front());
  line += AlsoIn(folders);
  return {line};
}

}  // namespace talypack
