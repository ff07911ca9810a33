// The exit codes of talyzip. When several faults meet in one run the most
// serious one is reported: the higher code wins (Worse). kOutputFailed is
// told only where nothing worse than kNothingToDo happened: a failed
// standard output does not hide a fault of the archive.
#pragma once

namespace talyzip {

enum ExitCode : int {
  kSuccess = 0,
  kBadCommandLine = 1,     // unknown or conflicting option, no zip file name
  kFilesNotFound = 2,      // warnings: a name, list file or entry matched nothing, a file
                           // was not stored or changed size while it was read
  kNothingToDo = 3,        // no file names at all, or nothing to store in a new archive
  kArchiveUnreadable = 4,  // not a ZIP archive, or missing where one must exist
  kFileUnreadable = 5,     // a file to store was found but could not be read
  kWriteFailed = 6,        // the new archive could not be written
  kInterrupted = 7,        // SIGINT, SIGTERM or SIGHUP before the archive was complete
  kOutputFailed = 8,       // the standard output could not be written; the rest was done
};

inline ExitCode Worse(ExitCode a, ExitCode b) { return a > b ? a : b; }

}  // namespace talyzip
