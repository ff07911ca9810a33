// Running the archiver PKZIP on the list file: find it (it must be found as
// an ".EXE"), hand the memory back, run it with the archive name, the list
// file and the user's parameters, and erase the list file.
#pragma once

namespace talypack {

// Returns once the archiver has run and the list file is erased: true when
// the archiver ended with exit code 0, false when it reported an error or
// was killed. Every failure to find or start it, or to erase the list file,
// ends the run through Fail (6 or 5).
bool RunArchiver();

}  // namespace talypack
