/*
 * Keeps the simulated drives as trees of nodes and turns names into places in them. ResolveName
 * works on the text alone and yields a drive and an upper-case path; Locate then walks the tree
 * along that path. Both report failure as DOS error codes and fill a Location that the caller
 * passes in.
 */
#include "support/sim_disk.h"

#include "support/dos_names.h"

namespace dos::sim {

Disk::Disk() { AddDrive('C'); }

Drive* Disk::FindDrive(char letter) {
  auto found = drives_.find(UpperName(std::string_view(&letter, 1))[0]);
  return found == drives_.end() ? nullptr : &found->second;
}

// Adding a drive that exists leaves its tree as it is, as the root is made only once.
Drive& Disk::AddDrive(char letter) {
  Drive& drive = drives_[UpperName(std::string_view(&letter, 1))[0]];
  if (!drive.root) {
    drive.root = std::make_shared<Node>();
    drive.root->attributes = kDirectory;
  }
  return drive;
}

// With TP\SRC as current directory, "..\LIB\A.PAS" becomes TP, LIB, A.PAS. An empty component, or
// a ".." above the root, is a path error.
Error Disk::ResolveName(std::string_view name, Location& where, bool ignoreReady) {
  where = Location();
  // DOS without a network redirector has no such path.
  if (NamesNetworkPath(name)) return kPathNotFound;
  NameParts parts = SplitName(CutAtNul(name));
  where.drive = parts.drive != 0 ? parts.drive : currentDrive;
  where.driveState = FindDrive(where.drive);
  if (where.driveState == nullptr) return kPathNotFound;
  if (where.driveState->fNotReady && !ignoreReady) return kDriveNotReady;

  // DOS settles "." and ".." on the name before it looks at the disk, so a
  // missing directory before ".." does not matter.
  if (!parts.fFromRoot) where.path = where.driveState->currentDirectory;
  for (const std::string& component : parts.components) {
    if (component.empty()) return kPathNotFound;
    if (component == ".") continue;
    if (component == "..") {
      if (where.path.empty()) return kPathNotFound;
      where.path.pop_back();
      continue;
    }
    where.path.push_back(UpperName(component));
  }
  return kOk;
}

// Success does not mean that the entry exists: when only the last component is missing, the result
// is kOk with its directory set and no node. For the root itself the node is set and the directory
// is not.
Error Disk::Locate(std::string_view name, Location& where, bool ignoreReady) {
  Error error = ResolveName(name, where, ignoreReady);
  if (error != kOk) return error;

  std::shared_ptr<Node> directory = where.driveState->root;
  if (where.path.empty()) {
    where.node = directory;
    return kOk;
  }
  // Stops before the last component. A file in the middle of the path counts as a missing path.
  for (std::size_t i = 0; i + 1 < where.path.size(); ++i) {
    auto next = directory->entries.find(where.path[i]);
    if (next == directory->entries.end() || !next->second->IsDirectory()) return kPathNotFound;
    directory = next->second;
  }
  where.directory = directory;
  auto entry = directory->entries.find(where.path.back());
  if (entry != directory->entries.end()) where.node = entry->second;
  return kOk;
}

// Locate refuses a closing backslash as an empty component, so the name is looked up without it:
// "LIB\" gives kFileNotFound if LIB is a directory, kPathNotFound if it is a file or missing.
// Other names give no value.
std::optional<Error> Disk::NoEntryError(std::string_view name) {
  name = CutAtNul(name);
  if (name.empty() || name.back() != '\\') return std::nullopt;
  Location where;
  Error error = Locate(name.substr(0, name.size() - 1), where);
  if (error != kOk) return error;
  return where.node && where.node->IsDirectory() ? kFileNotFound : kPathNotFound;
}

// Components must already be in upper case, as ResolveName leaves them, or later lookups miss
// them. A file in the way gives null, and nothing has been created by then, since a new directory
// holds no files.
std::shared_ptr<Node> Disk::MakeDirectories(Drive& drive, const std::vector<std::string>& path) {
  std::shared_ptr<Node> directory = drive.root;
  for (const std::string& component : path) {
    std::shared_ptr<Node>& next = directory->entries[component];
    if (!next) {
      next = std::make_shared<Node>();
      next->attributes = kDirectory;
    }
    if (!next->IsDirectory()) return nullptr;
    directory = next;
  }
  return directory;
}

// An empty path gives the root with its backslash, "C:\"; LIB and A.PAS give "C:\LIB\A.PAS".
std::string FullName(char drive, const std::vector<std::string>& path) {
  std::string name{drive, ':', '\\'};
  for (std::size_t i = 0; i < path.size(); ++i) {
    if (i > 0) name += '\\';
    name += path[i];
  }
  return name;
}

}  // namespace dos::sim
