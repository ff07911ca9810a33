// Running the archiver PKZIP on the list file: find it (it must be found as
// an ".EXE"), hand the memory back, run it with the archive name, the list
// file and the user's parameters, and erase the list file.
#pragma once

#include "base/context.h"
#include "base/text_file.h"
#include "pack/list_writer.h"
#include "scan/file_list.h"

namespace talypack {

// Returns once the archiver has run and the list file (closed) is erased:
// true when the archiver ended with exit code 0, false when it reported an
// error or was killed. The list's memory is handed back, and the list file's
// exit step taken out, before it starts. Every failure to find or start it,
// or to erase the list file, ends the run through Fail (6 or 5).
bool RunArchiver(Context& context, FileList& list, TextFile& listFile, ListFileStep& listStep);

}  // namespace talypack
