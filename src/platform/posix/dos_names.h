// DOS file names on a POSIX file system. A DOS name uses "\" between
// directories, may start with a drive "X:", and finds its files whatever the
// letter case on disk; these functions turn it into the host path that
// names the same file. Shared by every program that speaks DOS names on a
// POSIX host; each passes its own cache of the directories read.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"
#include "platform/posix/directory_cache.h"

namespace dos::posix {

// The host path of a DOS name: "\" becomes "/", a leading drive is dropped
// ("X:\a" is "/a", "X:a" is "a"), and each component is looked up without
// regard to ASCII letter case. An exact match wins, else the matching entry
// that sorts first by bytes; a component that matches nothing stays as
// written, so a new file gets the name as written. "." and ".." stay. The
// name ends at its first NUL byte, as an ASCIIZ name does.
std::string HostPath(DirectoryCache& cache, std::string_view dosName);

// Opens the file that HostPath names, with the open flags, walking its path
// once: in a directory read already, the entry is taken from the listing
// and opened, and a name the listing lacks is missing without a look at the
// disk; elsewhere the name is opened as written first, and only when that
// finds nothing are the directories looked through. Returns kOk with the
// descriptor, or the DOS error of the open.
Error OpenHostFile(DirectoryCache& cache, std::string_view dosName, int flags, int& fd);

// A DOS name whose last component is empty ("SUB\", "..\LIB\") names no
// directory entry, as on DOS, though the host would take it for the
// directory itself: a search finds nothing for it and it cannot be opened.
// Nor does a network path ("\\SERVER\SHARE\X", "//.PAS"), which the host
// would read from its root: it is never looked up.
// The error for such a name: 2 when the directory before its last "\"
// exists, 3 when not (or the DOS error of the failure), 3 for a network
// path; kOk for any other name.
Error NoEntryError(DirectoryCache& cache, std::string_view dosName);

struct DirectoryMatch {
  std::string hostPath;  // the entry, as HostPath would name it
  std::string dosName;   // the entry's host name upper-cased
};

// Every entry matching a DOS name whose last component may hold "*" (any
// run of characters, also none) and "?" (one character), compared without
// regard to ASCII letter case against the whole entry name. "." and ".."
// never match a wildcard. Entries of every kind count (files, directories,
// symbolic links, devices). The matches are sorted by host name bytes.
// A name without wildcards is one plain lookup of its host path, in which a
// dangling symbolic link counts as present; in a directory read already, the
// listing answers it.
// Returns kOk with at least one match, kFileNotFound when a plain name is
// absent, kNoMoreFiles when a pattern matches nothing, kPathNotFound when the
// directory is missing, kAccessDenied when it cannot be read.
Error MatchEntries(DirectoryCache& cache, std::string_view dosPattern,
                   std::vector<DirectoryMatch>& matches);

// Keeps the directory listings true when a file is made or removed by the
// program itself: each directory is read at most once for the lookup.
void NoteCreated(DirectoryCache& cache, const std::string& hostPath);
void NoteErased(DirectoryCache& cache, const std::string& hostPath);

}  // namespace dos::posix
