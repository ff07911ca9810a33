#include "pack/folder_advice.h"

#include <algorithm>
#include <optional>
#include <string_view>
#include <unordered_set>

#include "base/text_file.h"
#include "pack/directory_search.h"
#include "platform/dos_rules.h"
#include "scan/unit_folders.h"

namespace talypack {

namespace {

// A file the advice would bring in is scanned from its first bytes up to
// this many, as a source of any size is of no more use here.
constexpr std::size_t kScannedLimit = 4 * 1024 * 1024;
// At most this many files the advised folders bring in are read, so that
// a folder of another, larger program beside this one keeps the hints
// short; the advice then says that it stopped there.
constexpr std::size_t kFollowedLimit = 500;

std::string Joined(const std::vector<std::string>& folders) {
  std::string value;
  for (const std::string& folder : folders) value += (value.empty() ? "" : ";") + folder;
  return value;
}

// The names a scanned file gives, as the list would store them.
class ClosureSink final : public NameSink {
 public:
  void AddFile(const ShortText& name, bool fExplicit) override {
    ShortText stored(80);
    if (!fExplicit && NormaliseListedName(name, false, stored)) names.push_back(stored);
  }
  void AddLinked(LinkedKind kind, const ShortText& name) override {
    ShortText stored(80);
    if (NormaliseLinkedName(kind, name, stored)) linked.push_back({stored, kind});
  }

  std::vector<ShortText> names;
  std::vector<std::pair<ShortText, LinkedKind>> linked;
};

// A folder a compiler is told of, where it lies in this tree.
struct KnownFolder {
  std::string path;     // as TALYPACK_DIRS names it
  std::string written;  // as the file writes it
  std::string from;
};

struct Wanted {
  ShortText name{80};
  bool fExplicit = false;
  std::string usedBy;  // the file that names it; "" for an entry of the list
};

class Adviser {
 public:
  Adviser(Context& context, const FileList& list, const TreeSearch& tree,
          const std::vector<CompilerFolder>& compilerFolders)
      : context_(context), list_(list), tree_(tree) {
    advice_.folders = context.UnitFolders;
    for (const FileNode* node = list.Head; node != nullptr; node = node->Next) {
      if (node->fMissing && !dos::HasWildcard(node->Name)) {
        wanted_.push_back({node->Name, node->fExplicit, ""});
      }
    }
    for (const CompilerFolder& folder : compilerFolders) Locate(folder);
  }

  FolderAdvice Advise() {
    // Grows while files are followed; each name is wanted once.
    for (std::size_t i = 0; i < wanted_.size(); ++i) Follow(i);
    if (fStopped_) {
      advice_.lines.push_back("following the files the folders bring in stopped after " +
                              std::to_string(kFollowedLimit) + " files");
    }
    if (advisedCount_ > 0) {
      std::string line = "TALYPACK_DIRS=" + Joined(advice_.folders) + " would find them";
      if (broughtIn_ > 0) {
        line += " and the " + std::to_string(broughtIn_) + " files they use";
      }
      advice_.lines.push_back(line);
    }
    return std::move(advice_);
  }

 private:
  // Where a folder a compiler is told of lies here: a relative one beside
  // the main source, an absolute one where a folder of its name lies in
  // the tree, the one that ends in most of its parts, the nearest first.
  void Locate(const CompilerFolder& folder) {
    std::string_view written = folder.folder;
    std::string path;
    if (!IsRootedName(written)) {
      std::string_view source = context_.settings.SourceName;
      path = std::string(source.substr(0, dos::LastPartStart(source))) + std::string(written);
      if (!PathExists(context_.machine, path)) return;
    } else {
      std::string_view parts = written;
      if (parts.size() >= 2 && parts[1] == ':') parts.remove_prefix(2);
      while (!parts.empty() && parts.front() == '\\') parts.remove_prefix(1);
      int best = -1;
      for (const std::string& candidate : tree_.FoldersNamed(dos::LastPart(written))) {
        int matched = MatchedParts(candidate, parts);
        if (matched > best) {
          best = matched;
          path = candidate;
        }
      }
      if (best < 0) return;
    }
    for (const KnownFolder& known : compiler_) {
      if (known.path == path) return;
    }
    compiler_.push_back({path, folder.folder, folder.from});
  }

  // How many of the last parts of parts the candidate ends in.
  static int MatchedParts(std::string_view candidate, std::string_view parts) {
    int matched = 0;
    while (!candidate.empty() && !parts.empty()) {
      std::size_t a = dos::LastPartStart(candidate);
      std::size_t b = dos::LastPartStart(parts);
      if (candidate.substr(a) != parts.substr(b)) break;
      ++matched;
      candidate = candidate.substr(0, a == 0 ? 0 : a - 1);
      parts = parts.substr(0, b == 0 ? 0 : b - 1);
    }
    return matched;
  }

  // Where a folder named already, or advised, holds the name; an entry of
  // the list, which the run looked for in the folders named already, is
  // told with the advised folder that finds it.
  std::optional<std::string> InFolders(const Wanted& wanted, std::string& line) {
    ShortText path;
    for (std::size_t i = 0; i < advice_.folders.size(); ++i) {
      const std::string& folder = advice_.folders[i];
      if (!NameInFolder(folder, wanted.name, path) || !EntryExists(context_.machine, path)) {
        continue;
      }
      if (i >= context_.UnitFolders.size()) {
        line = Named(wanted) + path.Str() + " is on disk: name " + folder + " in TALYPACK_DIRS";
      }
      return path.Str();
    }
    return std::nullopt;
  }

  // The folder TALYPACK_DIRS would name so that the folder given (where the
  // file lies) finds the name; none when it cannot: a name with a
  // directory part needs a folder that ends in that part.
  static std::optional<std::string> FolderToName(std::string_view name, const std::string& folder) {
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

  void Advise(const std::string& folder) {
    if (std::find(advice_.folders.begin(), advice_.folders.end(), folder) !=
        advice_.folders.end()) {
      return;
    }
    advice_.folders.push_back(folder);
    ++advisedCount_;
  }

  // What a line says of the name at its start.
  static std::string Named(const Wanted& wanted) {
    if (wanted.usedBy.empty()) return wanted.name.Str() + " not found, but ";
    return wanted.name.Str() + " (used by " + wanted.usedBy + ") is not found, but ";
  }

  void Follow(std::size_t index) {
    Wanted wanted = wanted_[index];
    std::optional<std::string> path;
    std::string line;
    std::size_t foldersBefore = advice_.folders.size();
    // Whether a run with the advised folders finds the file, and how.
    bool fFound = true;
    bool fThroughFolder = true;
    // A name a followed file gives is found where it is named first, as
    // the run finds it; an explicit name is never searched in folders.
    if (!wanted.usedBy.empty() && PathExists(context_.machine, wanted.name)) {
      path = wanted.name.Str();
      fThroughFolder = false;
    } else if (!wanted.fExplicit) {
      path = InFolders(wanted, line);
      if (!path) path = FromCompilerFolders(wanted, line);
    }
    if (!path) path = FromTree(wanted, line, fFound);
    if (!path) return;
    bool fNewFolder = advice_.folders.size() > foldersBefore;
    if (!line.empty() && (wanted.usedBy.empty() || fNewFolder)) advice_.lines.push_back(line);
    if (wanted.fExplicit || !fFound) return;
    if (fThroughFolder && IsRootedName(wanted.name)) {
      advice_.rootedFound.push_back({wanted.name.Str(), *path});
    }
    if (!wanted.usedBy.empty()) ++broughtIn_;
    Scan(*path);
  }

  std::optional<std::string> FromCompilerFolders(const Wanted& wanted, std::string& line) {
    for (const KnownFolder& known : compiler_) {
      ShortText path;
      if (!NameInFolder(known.path, wanted.name, path) || !EntryExists(context_.machine, path)) {
        continue;
      }
      Advise(known.path);
      line = Named(wanted) + path.Str() + " is on disk: name " + known.path +
             " in TALYPACK_DIRS (" + known.from + " names " +
             (known.written == known.path ? "it" : known.written) + ")";
      return path.Str();
    }
    return std::nullopt;
  }

  // Where the tree holds the file; fFound: a folder to name finds it.
  std::optional<std::string> FromTree(const Wanted& wanted, std::string& line, bool& fFound) {
    std::string_view last = dos::LastPart(wanted.name);
    std::vector<std::string> folders = tree_.FoldersHolding(last);
    if (folders.empty()) return std::nullopt;
    // The nearest folder that TALYPACK_DIRS could name, else the nearest.
    const std::string* where = &folders.front();
    std::optional<std::string> toName;
    if (!wanted.fExplicit) {
      for (const std::string& folder : folders) {
        if ((toName = FolderToName(wanted.name, folder))) {
          where = &folder;
          break;
        }
      }
    }
    std::string path = InFolder(*where, last);
    // The current directory's own file is the one the name missed only for
    // a name with a directory part; then it is no help to name it.
    if (path == wanted.name.View()) return std::nullopt;
    line = Named(wanted) + path + " is on disk";
    if (toName) {
      line += ": name " + *toName + " in TALYPACK_DIRS";
      Advise(*toName);
    }
    fFound = toName.has_value();
    // The folder told first, then the others in their order.
    std::vector<std::string> told = {*where};
    for (const std::string& folder : folders) {
      if (&folder != where) told.push_back(folder);
    }
    line += AlsoIn(told);
    return path;
  }

  // Scans the file as the run would, from a scan's first state, and wants
  // what it names that the list does not hold.
  void Scan(const std::string& path) {
    if (scanned_ == kFollowedLimit) {
      fStopped_ = true;
      return;
    }
    ++scanned_;
    std::string bytes;
    if (!ReadFileStart(context_.machine, path, kScannedLimit, bytes)) return;
    ScanState state;
    ClearScanFlags(state);
    ClosureSink sink;
    TextInMemory text{bytes};
    while (!AtEndOfText(text)) ScanLine(state, ReadTextLine(text), sink);
    for (const ShortText& name : sink.names) {
      if (list_.IsListed(name) || !known_.insert(name.Str()).second) continue;
      wanted_.push_back({name, false, path});
    }
    for (const auto& [name, kind] : sink.linked) advice_.linked.push_back({name.Str(), kind, path});
  }

  Context& context_;
  const FileList& list_;
  const TreeSearch& tree_;
  FolderAdvice advice_;
  std::vector<KnownFolder> compiler_;
  std::vector<Wanted> wanted_;
  std::unordered_set<std::string> known_;  // the names wanted beside the list's
  int advisedCount_ = 0;
  int broughtIn_ = 0;
  std::size_t scanned_ = 0;
  bool fStopped_ = false;
};

}  // namespace

FolderAdvice AdviseFolders(Context& context, const FileList& list, const TreeSearch& tree,
                           const std::vector<CompilerFolder>& compilerFolders) {
  return Adviser(context, list, tree, compilerFolders).Advise();
}

}  // namespace talypack
