// How DOS reads names and command tails, the same on every host and in the
// simulated machine: the ASCIIZ cut, upper case, the wildcards of a
// directory search, and the split of a command tail into parameters.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "platform/dos.h"

namespace dos {

// The name up to its first NUL byte: DOS takes names as ASCIIZ strings.
std::string_view CutAtNul(std::string_view name);

// An ASCII letter in upper case; every other byte as it is.
constexpr char UpperChar(char c) {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// ASCII letters in upper case; every other byte as it is.
std::string UpperName(std::string_view name);

// "\" and "/" both part the directories of a DOS name.
constexpr bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

// The length of the drive ("C:") the name begins with: 2, or 0 for none.
std::size_t DriveLength(std::string_view name);

// Where the last part of a name begins: just after its last "\", "/" or
// ":", or 0 when it has none.
std::size_t LastPartStart(std::string_view name);
// The last part of a name: what follows its directory and drive.
inline std::string_view LastPart(std::string_view name) { return name.substr(LastPartStart(name)); }

bool HasWildcard(std::string_view name);

// Yes when the last part of the name (after its last "\" or "/", or after a
// drive "X:") names a DOS device: CON, PRN, AUX, NUL, COM1 to COM9, LPT1 to
// LPT9, CONIN$ or CONOUT$, in any letter case, alone or followed by blanks,
// a ":" or a "." and anything after them ("AUX:", "COM1 .PAS", "NUL.."):
// Windows reads each of them as the device, in every directory. A host that
// has them never opens or lists one: it is not found.
bool NamesDosDevice(std::string_view name);

// Yes when the name begins with two separators ("\\SERVER\SHARE\X.PAS",
// "//.PAS"), as a network path does, and on Windows a pipe or a raw path
// ("\\.\PIPE\X", "\\?\C:\X"). DOS without a network has no such path,
// and no host looks one up: the path is not found (3).
bool NamesNetworkPath(std::string_view name);

// "*" matches any run of characters (also none), "?" exactly one, without
// regard to ASCII letter case, against the whole name.
bool WildcardMatch(std::string_view pattern, std::string_view name);

// The order of a directory listing as every machine gives it: by the bytes
// of the names, a directory after a file of the same name.
bool InByteOrder(const ListedEntry& a, const ListedEntry& b);
// A directory listing in that order, the first limit of its entries kept.
void KeepFirstInByteOrder(std::vector<ListedEntry>& entries, std::size_t limit);
// Adds the entry to a listing being read, which then holds the first limit
// entries in that order among all added, and at most twice as many: a
// large directory is read whole without being held whole.
void KeepAmongFirst(std::vector<ListedEntry>& entries, ListedEntry entry, std::size_t limit);

// The parameters of a command tail: its parts between runs of bytes of
// value 32 or less.
std::vector<std::string> SplitCommandTail(std::string_view tail);

// The command line the tool reads, and the archiver's: an archive name of up
// to 8 characters and " @TALYPACK.DAT " before the archiver's parameters.
inline constexpr std::size_t kCommandLineLength = 255;
inline constexpr std::size_t kArchiverPartLength = kCommandLineLength - 8 - 15;

// The length of the text once split into DOS parameters and joined again by
// one blank, as the command line is read.
std::size_t JoinedLength(std::string_view text);

}  // namespace dos
