/*
 * Gives libzip's errors as text, copied into a string because zip_error_fini may free what
 * zip_error_strerror returned.
 */
#include "zip/library_error.h"

namespace talyzip {

std::string LibraryError(zip_error_t* error) { return zip_error_strerror(error); }

std::string LibraryError(int code) {
  zip_error_t error;
  zip_error_init_with_code(&error, code);
  std::string text = LibraryError(&error);
  zip_error_fini(&error);
  return text;
}

}  // namespace talyzip
