#include "platform/win32/command_line.h"

#include <string>

#include "platform/dos_rules.h"
#include "platform/host.h"

namespace dos::win32 {

std::wstring_view TailAfterProgramName(std::wstring_view commandLine) {
  std::size_t end = 0;
  if (!commandLine.empty() && commandLine.front() == L'"') {
    end = commandLine.find(L'"', 1);
    // Without a closing quote the name takes the whole line and the tail is empty.
    end = end == std::wstring_view::npos ? commandLine.size() : end + 1;
  } else {
    end = commandLine.find_first_of(L" \t");
    if (end == std::wstring_view::npos) end = commandLine.size();
  }
  return commandLine.substr(end);
}

bool TailCarried(std::string_view tail) {
  std::size_t quote = tail.find('"');
  if (quote == std::string_view::npos) return true;
  // The archiver gets the text between the quotes, as on every host.
  std::size_t closing = tail.find('"', quote + 1);
  // For `A "-x B"` the quotes are at 2 and 7, so 4 characters are taken: `-x B`.
  std::string_view archiverPart = tail.substr(
      quote + 1, closing == std::string_view::npos ? std::string_view::npos : closing - quote - 1);
  return JoinedLength(tail) <= kCommandLineLength &&
         JoinedLength(archiverPart) <= kArchiverPartLength;
}

}  // namespace dos::win32

namespace dos {

// The command line is the DOS one: "--help" is a source name as on DOS.
HostOption HostOptionOf(int, char**) { return HostOption::kNone; }

}  // namespace dos
