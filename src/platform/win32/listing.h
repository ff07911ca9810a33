// A directory search of FindFirstFileW, owned: the entries a Windows name
// or pattern finds, one at a time, and the handle closed at the end.
#pragma once

#include <string>

#include "platform/win32/windows_api.h"

namespace dos::win32 {

class Listing {
 public:
  explicit Listing(const std::wstring& pattern)
      : handle_(FindFirstFileW(pattern.c_str(), &data_)) {}
  ~Listing() {
    if (handle_ != INVALID_HANDLE_VALUE) FindClose(handle_);
  }
  Listing(const Listing&) = delete;
  Listing& operator=(const Listing&) = delete;

  bool Opened() const { return handle_ != INVALID_HANDLE_VALUE; }
  const wchar_t* Name() const { return data_.cFileName; }
  bool IsDirectory() const { return (data_.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0; }
  bool Next() { return FindNextFileW(handle_, &data_) != FALSE; }

 private:
  WIN32_FIND_DATAW data_{};
  HANDLE handle_;
};

}  // namespace dos::win32
