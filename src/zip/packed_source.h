// A libzip data source over packed data: the library copies the bytes into
// the archive as they are, with the size, CRC and method given, and does no
// compressing of its own.
#pragma once

#include <zip.h>

#include "zip/packed_data.h"

namespace talyzip {

// The source reads packed, which must outlive the archive's closing.
// Returns nullptr with error set on failure.
zip_source_t* PackedSource(const PackedData& packed, zip_error_t* error);

}  // namespace talyzip
