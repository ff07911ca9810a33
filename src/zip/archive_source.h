// The archive file as libzip reads and rewrites it: libzip's own file source,
// whose reading seeks the file again for every seek it is asked for (four
// times for each entry it copies), behind a layer that keeps the read
// position itself and moves the file only when a read starts somewhere
// else. Copying the kept entries of a large archive then costs a system call
// per entry instead of five. Writing, the temporary file and the replacement
// of the old archive stay libzip's.
#pragma once

#include <zip.h>

#include <string>

namespace talyzip {

// A source for zip_open_from_source, as zip_open would make for the path;
// nullptr with the error set when there is none.
zip_source_t* ArchiveSource(const std::string& hostPath, zip_error_t* error);

}  // namespace talyzip
