// The archive file as libzip reads and rewrites it. libzip's own file source
// seeks the file for every seek it is asked for and asks the file where its
// writing stands for every entry: five system calls for each entry it copies
// from the old archive into the new. This layer reads the archive itself,
// 64 KiB at a time, keeps both positions, and leaves the writing, the
// temporary file, cloning and the replacement of the old archive to libzip's
// file source below it.
#pragma once

#include <zip.h>

#include <string>

namespace talyzip {

// A source for zip_open_from_source, as zip_open would make for the path;
// nullptr with the error set when there is none.
zip_source_t* ArchiveSource(const std::string& hostPath, zip_error_t* error);

}  // namespace talyzip
