// -v: the entries of an archive, one line each, and a line of totals.
#pragma once

#include <ostream>

#include "zip/command_line.h"
#include "zip/exit_codes.h"
#include "zip/host_files.h"

namespace talyzip {

// Shows every entry, or with names given only the entries they select.
ExitCode ViewArchive(const Settings& settings, host::Listings& listings, std::ostream& out,
                     std::ostream& messages);

}  // namespace talyzip
