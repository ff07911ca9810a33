// The exit codes of talyzip. When several faults meet in one run the most
// serious one is reported: the higher code wins.
#pragma once

namespace talyzip {

enum ExitCode : int {
  kSuccess = 0,
  kBadCommandLine = 1,     // unknown or conflicting option, no zip file name
  kFilesNotFound = 2,      // a name, list file or entry to delete matched nothing
  kNothingToDo = 3,        // no file names at all
  kArchiveUnreadable = 4,  // not a ZIP archive, or missing where one must exist
  kFileUnreadable = 5,     // a file to store was found but could not be read
  kWriteFailed = 6,        // the new archive could not be written
  kInterrupted = 7,        // SIGINT, SIGTERM or SIGHUP before the archive was complete
};

inline ExitCode Worse(ExitCode a, ExitCode b) { return a > b ? a : b; }

}  // namespace talyzip
