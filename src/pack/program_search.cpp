#include "pack/program_search.h"

#include <string>
#include <string_view>

#include "pack/directory_search.h"

namespace talypack {

namespace {

constexpr int kDirLength = 67;
constexpr int kNameLength = 8;
constexpr std::string_view kProgramExtensions[] = {".COM", ".EXE", ".BAT"};

// The state of one FindProgram call, shared by its inner steps.
struct ProgramSearch {
  dos::Machine& machine;
  ShortText foundPath;
  ShortText entryName;

  bool FileExists(const ShortText& path) {
    ShortText candidate = path;
    return EntryExists(machine, candidate, &entryName);
  }

  void ProbeDir(const ShortText& directory, const ShortText& programName) {
    ShortText dir(kDirLength);
    dir = directory;
    ShortText name(kNameLength);
    name = programName;
    // A full 67-character directory has no room for the "\" and stays as it is.
    if (dir.Empty() || dir.At(dir.Length()) != '\\') dir.Append('\\');
    for (std::string_view ext : kProgramExtensions) {
      if (FileExists(TextConcat({dir, name, ext}))) {
        foundPath = TextConcat({dir, entryName});
        return;
      }
    }
  }
};

ShortText CurrentDirectoryText(dos::Machine& machine) {
  char drive = machine.CurrentDrive();
  std::string below;
  ShortText curDir = TextConcat({std::string_view(&drive, 1), ":\\"});
  if (machine.CurrentDirectory(drive, below) == dos::kOk) curDir = TextConcat({curDir, below});
  return curDir;
}

}  // namespace

ShortText GetPathVar(dos::Machine& machine) {
  constexpr std::string_view kPrefix = "PATH=";
  for (const std::string& entry : machine.Environment()) {
    if (std::string_view(entry).substr(0, kPrefix.size()) == kPrefix) {
      return ShortText(std::string_view(entry).substr(kPrefix.size()));
    }
  }
  return ShortText();
}

ShortText FindProgram(dos::Machine& machine, const ShortText& programName) {
  ProgramSearch search{machine, {}, {}};
  ShortText name = programName;
  ShortText curDir = CurrentDirectoryText(machine);
  PathParts parts = SplitPath(name);
  // Dir then serves for each PATH entry in turn, with its capacity of 67.
  ShortText& dir = parts.Dir;
  if (dir.Empty()) dir = curDir;
  search.ProbeDir(dir, parts.Name);
  if (!search.foundPath.Empty()) return search.foundPath;

  ShortText pathRest = GetPathVar(machine);
  while (search.foundPath.Empty() && !pathRest.Empty()) {
    dir = "";
    int taken = 0;
    while (taken < pathRest.Length() && pathRest.At(taken + 1) != ';') {
      dir.Append(static_cast<char>(pathRest.At(taken + 1)));  // beyond 67 dropped
      ++taken;
    }
    TextDelete(pathRest, 1, taken + 1);  // the entry and the ";" that ends it
    search.ProbeDir(dir, parts.Name);
  }
  return search.foundPath;
}

}  // namespace talypack
