// The DOS directory search on Windows: the directory is listed and its long
// names are matched by the shared DOS wildcard rules, never by Windows' own
// matcher (which also tries each short name, so that "*.PAS" would find
// "X.PASCAL" through "X~1.PAS").
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace dos::win32 {

struct DirectoryEntry {
  std::wstring hostPath;  // the entry's Windows name
  std::string dosName;    // its name in the OEM code page, upper-cased
};

// The entries the DOS name finds, in byte order of their DOS names: for a
// name with wildcards in its last part every match, "." and ".." never
// matching; else the entry itself. 18 when nothing matches, 3 when the
// directory is missing.
Error MatchEntries(std::string_view dosName, std::vector<DirectoryEntry>& entries);

// A DOS name whose last part is empty ("SUB\", "..\LIB\") names no entry,
// as on DOS, though Windows would take it for the directory itself: a search
// finds nothing for it (18) and it cannot be opened. The error for such a
// name: 2 when the directory before its last "\" exists, 3 when not; kOk for
// any other name.
Error NoEntryError(std::string_view dosName);

// The error for a name that finds nothing in the directory (a DOS name,
// with or without its closing "\", "" for the current one): 2 when the
// directory exists, 3 when not.
Error MissingEntryError(std::string_view directory);

// The entries of the directory (a DOS name, "" for the current one) with
// their DOS names, "." and ".." aside, at most limit of them; 3 when it is
// missing.
Error ListEntries(std::string_view directory, std::size_t limit, std::vector<ListedEntry>& entries);

// The first entry the DOS name finds, as its DOS name.
Error FindFirstEntry(std::string_view dosName, std::string& entryName);

}  // namespace dos::win32
