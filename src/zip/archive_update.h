// The actions that change an archive: add, update, freshen and delete.
// libzip writes the new archive to a temporary file beside the old one and
// renames it over the old one only when it is complete, so a run that fails
// or is interrupted leaves the old archive exactly as it was.
#pragma once

#include <ostream>

#include "zip/command_line.h"
#include "zip/exit_codes.h"
#include "zip/host_files.h"

namespace talyzip {

// -a, -u, -f: one progress line per entry written to progress, then a
// summary line; warnings and errors go to messages.
ExitCode UpdateArchive(const Settings& settings, host::Listings& listings, std::ostream& progress,
                       std::ostream& messages);

// -d: removes every entry a name selects.
ExitCode DeleteEntries(const Settings& settings, host::Listings& listings, std::ostream& progress,
                       std::ostream& messages);

// The names of the command line followed by those of the list files; with a
// message, kFilesNotFound when a list file cannot be read and kInterrupted
// when the run was interrupted while one was read.
ExitCode GatherNames(const Settings& settings, host::Listings& listings,
                     std::vector<std::string>& names, std::ostream& messages);

}  // namespace talyzip
