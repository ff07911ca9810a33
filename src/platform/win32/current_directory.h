// The current drive and the current directory of each drive, as Windows
// keeps them, in DOS form.
//
// A UNC current directory (\\server\share\dir) has no drive letter, so DOS
// cannot name it. Relative names still reach it, since Windows resolves them
// there; the current drive is then the system drive, with its own current
// directory (normally its root), which is where a search of the current
// directory looks. This is what the Windows command interpreter does for a
// DOS program started from such a directory.
#pragma once

#include <string>
#include <string_view>

#include "platform/dos.h"

namespace dos::win32 {

// A full Windows directory name as its drive letter (upper case) and its
// directory below the root, without a leading or trailing backslash; false
// for a name without a drive letter (a UNC name).
bool SplitDriveDirectory(std::wstring_view full, char& drive, std::wstring& below);

char CurrentDrive();
Error CurrentDirectoryOf(char drive, std::string& below);

}  // namespace dos::win32
