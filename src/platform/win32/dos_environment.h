// The environment block as a DOS program sees it on Windows.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos::win32 {

// The process's variables, "NAME=value" in the OEM code page, without the
// "=C:" entries that hold Windows' current directory of each drive; PATH
// as DosPathValue gives it, under its upper-case name whatever the case
// Windows keeps it in ("Path"), as the command interpreter hands it to a
// DOS program.
std::vector<std::string> DosEnvironment();

// A Windows PATH as DOS reads it: entries between ";", each without the
// double quotes that Windows users put around a directory
// ("C:\Program Files\PK"), as the command interpreter drops them when it
// searches. An entry that holds a ";" between its quotes is left out, since
// DOS would read it as two.
std::string DosPathValue(std::string_view value);

}  // namespace dos::win32
