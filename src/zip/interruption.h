// SIGINT, SIGTERM and SIGHUP (Ctrl-C and Ctrl-Break on Windows) do not end
// talyzip at once: they are noted,
// the archive being written is abandoned (its temporary file removed) and
// the run ends with kInterrupted, leaving the old archive as it was.
#pragma once

namespace talyzip {

void CatchInterruptions();
bool Interrupted();

}  // namespace talyzip
