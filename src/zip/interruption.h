// SIGINT, SIGTERM and SIGHUP (Ctrl-C and Ctrl-Break on Windows) do not end
// talyzip at once: they are noted,
// the archive being written is abandoned (its temporary file removed) and
// the run ends with kInterrupted, leaving the old archive as it was.
// SIGXFSZ and SIGPIPE are ignored: a file-size limit or a closed output
// makes the write fail instead, and the failure is told.
#pragma once

namespace talyzip {

void CatchInterruptions();
bool Interrupted();

}  // namespace talyzip
