// libzip's own text for one of its errors, as talyzip's messages show it.
#pragma once

#include <zip.h>

#include <string>

namespace talyzip {

std::string LibraryError(zip_error_t* error);
std::string LibraryError(int code);

}  // namespace talyzip
