// The disks of the simulated DOS machine: drives A to Z, each a tree of
// directories and files with DOS attributes and a current directory, and the
// way DOS finds an entry from a name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace dos::sim {

inline constexpr std::uint8_t kReadOnly = 0x01;
inline constexpr std::uint8_t kHidden = 0x02;
inline constexpr std::uint8_t kSystem = 0x04;
inline constexpr std::uint8_t kVolumeLabel = 0x08;
inline constexpr std::uint8_t kDirectory = 0x10;
inline constexpr std::uint8_t kArchive = 0x20;

// DOS reports a drive letter that names no drive with this number where a
// service takes a drive rather than a name.
inline constexpr Error kInvalidDrive = 15;

// A file or a directory. Open handles share the node, so a file erased while
// open stays readable through them, as the data is only unlinked.
struct Node {
  std::uint8_t attributes = 0;
  std::string bytes;
  // A directory's entries by their upper-case names, in byte order.
  std::map<std::string, std::shared_ptr<Node>> entries;
  // Reads fail with readError once they reach this position.
  std::optional<std::size_t> readErrorAt;
  Error readError = kOk;

  bool IsDirectory() const { return (attributes & kDirectory) != 0; }
};

struct Drive {
  std::shared_ptr<Node> root;
  std::vector<std::string> currentDirectory;  // components below the root
  bool fNotReady = false;
  // Bytes that can still be written to the drive; none when unlimited.
  std::optional<std::size_t> spaceLeft;
};

// Where a name leads: the drive, the canonical components below its root,
// the directory that holds the last of them (null for the root itself) and
// the entry, null when the directory has none of that name.
struct Location {
  char drive = 0;
  Drive* driveState = nullptr;
  std::vector<std::string> path;
  std::shared_ptr<Node> directory;
  std::shared_ptr<Node> node;

  const std::string& LastName() const { return path.back(); }
};

class Disk {
 public:
  Disk();

  Drive* FindDrive(char letter);
  Drive& AddDrive(char letter);

  char currentDrive = 'C';

  // Finds where a name leads, as DOS does: cut at the first NUL; "X:" picks
  // the drive, else the current one; "\" starts at the root, else at the
  // drive's current directory; "." and ".." are resolved by the name alone;
  // names are looked up in upper case. Fails with 3 for a missing drive or
  // directory on the way or an empty component, and with 152 for a drive
  // that is not ready (unless ignoreReady, for the test's own set-up).
  Error Locate(std::string_view name, Location& where, bool ignoreReady = false);
  // A disk of its own that holds what this one holds; copies has each node
  // of this disk with its copy.
  Disk CopyOf(std::map<const Node*, std::shared_ptr<Node>>& copies) const;
  // A name that ends in a backslash names no entry, as DOS reads it: the
  // error for such a name, 2 when the directory before the backslash exists,
  // else what Locate reports for it. Nothing for any other name.
  std::optional<Error> NoEntryError(std::string_view name);
  // The first half of Locate: the drive and the canonical path, from the
  // name alone, without looking at the directories.
  Error ResolveName(std::string_view name, Location& where, bool ignoreReady = false);

  // The directory at the path, made with every directory on the way.
  // Null when a file stands in the way.
  std::shared_ptr<Node> MakeDirectories(Drive& drive, const std::vector<std::string>& path);

 private:
  std::map<char, Drive> drives_;
};

// "C:\WORK\MAIN.PAS" for drive C and the components WORK, MAIN.PAS.
std::string FullName(char drive, const std::vector<std::string>& path);

}  // namespace dos::sim
