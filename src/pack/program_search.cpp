#include "pack/program_search.h"

#include <string>
#include <string_view>

#include "pack/directory_search.h"

namespace talypack {

namespace {

constexpr int kNameLength = 8;
constexpr std::string_view kProgramExtensions[] = {".COM", ".EXE", ".BAT"};
constexpr std::string_view kPathPrefix = "PATH=";

// The state of one FindProgram call, shared by its inner steps.
struct ProgramSearch {
  dos::Machine& machine;
  dos::PathCapacities limits;
  ShortText foundPath;
  ShortText entryName;

  bool FileExists(const ShortText& path) {
    ShortText candidate = path;
    return EntryExists(machine, candidate, &entryName);
  }

  // The directory as it is probed, ending in "\". DOS cuts it to its
  // capacity (a full directory has no room for the "\" and stays as it is);
  // elsewhere a directory that cannot be held whole with its "\" is not
  // probed at all.
  bool HoldDirectory(std::string_view directory, ShortText& dir) const {
    bool fNeedsBackslash = directory.empty() || directory.back() != '\\';
    std::size_t length = directory.size() + (fNeedsBackslash ? 1 : 0);
    if (!limits.fCutsToFit && length > static_cast<std::size_t>(limits.directory)) return false;
    dir = directory;
    if (dir.Empty() || dir.At(dir.Length()) != '\\') dir.Append('\\');
    return true;
  }

  // A text DOS would cut to the capacity: where the machine does not cut,
  // one that does not fit is passed over.
  bool Fits(int length, int capacity) const { return limits.fCutsToFit || length <= capacity; }

  void ProbeDir(std::string_view directory, const ShortText& programName) {
    ShortText dir(limits.directory);
    if (!HoldDirectory(directory, dir)) return;
    ShortText name(kNameLength);
    name = programName;
    for (std::string_view ext : kProgramExtensions) {
      int candidateLength = dir.Length() + name.Length() + static_cast<int>(ext.size());
      if (!Fits(candidateLength, limits.searchName)) continue;
      if (FileExists(TextConcat({dir, name, ext}))) {
        if (!Fits(dir.Length() + entryName.Length(), limits.result)) return;
        foundPath = TextConcat({dir, entryName});
        return;
      }
    }
  }
};

// The current directory in full: the drive, ":\\" and the path below the root.
std::string CurrentDirectoryPath(dos::Machine& machine) {
  char drive = machine.CurrentDrive();
  std::string curDir = {drive, ':', '\\'};
  std::string below;
  if (machine.CurrentDirectory(drive, below) == dos::kOk) curDir += below;
  return curDir;
}

// The value of PATH in full, within the machine's capacity for it.
std::string PathValue(dos::Machine& machine, std::size_t capacity) {
  for (const std::string& entry : machine.Environment()) {
    if (std::string_view(entry).substr(0, kPathPrefix.size()) == kPathPrefix) {
      return entry.substr(kPathPrefix.size(), capacity);
    }
  }
  return std::string();
}

}  // namespace

ShortText FindProgram(dos::Machine& machine, const ShortText& programName) {
  ProgramSearch search{machine, machine.Capacities(), {}, {}};
  ShortText name = programName;
  PathParts parts = SplitPath(name);
  std::string curDir = CurrentDirectoryPath(machine);
  search.ProbeDir(parts.Dir.Empty() ? std::string_view(curDir) : parts.Dir.View(), parts.Name);
  if (!search.foundPath.Empty()) return search.foundPath;

  std::string path = PathValue(machine, search.limits.pathVariable);
  std::string_view pathRest = path;
  while (search.foundPath.Empty() && !pathRest.empty()) {
    std::size_t end = pathRest.find(';');
    std::string_view dir = pathRest.substr(0, end);
    // The entry and the ";" that ends it; a ";" at the very end adds no entry.
    pathRest.remove_prefix(end == std::string_view::npos ? pathRest.size() : end + 1);
    search.ProbeDir(dir, parts.Name);
  }
  return search.foundPath;
}

}  // namespace talypack
