#include "platform/win32/directory_search.h"

#include "platform/dos_rules.h"
#include "platform/win32/host_errors.h"
#include "platform/win32/oem_text.h"
#include "platform/win32/windows_api.h"

namespace dos::win32 {

namespace {

bool IsDotEntry(std::wstring_view name) { return name == L"." || name == L".."; }

// Owns a search handle of FindFirstFileW.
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
  bool Next() { return FindNextFileW(handle_, &data_) != FALSE; }

 private:
  WIN32_FIND_DATAW data_{};
  HANDLE handle_;
};

Error FindPlain(std::string_view dosName, std::string& entryName) {
  Listing listing(WideFromOem(dosName));
  if (!listing.Opened()) return NameError(GetLastError());
  entryName = UpperName(OemFromWide(listing.Name()));
  return kOk;
}

Error FindMatch(std::string_view directory, std::string_view pattern, std::string& entryName) {
  std::wstring everything = WideFromOem(directory) + L"*";
  Listing listing(everything);
  if (!listing.Opened()) {
    DWORD code = GetLastError();
    // A drive's root has no "." entry: an empty one lists nothing at all.
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES ? kNoMoreFiles
                                                                       : NameError(code);
  }
  bool found = false;
  do {
    if (IsDotEntry(listing.Name())) continue;
    bool exact = false;
    std::string name = OemFromWide(listing.Name(), &exact);
    // A name the code page cannot spell cannot be named by a DOS program
    // either; its "?" stand-ins must not match a pattern.
    if (!exact || !WildcardMatch(pattern, name)) continue;
    std::string upper = UpperName(name);
    if (!found || upper < entryName) entryName = upper;
    found = true;
  } while (listing.Next());
  return found ? kOk : kNoMoreFiles;
}

}  // namespace

Error FindFirstEntry(std::string_view dosName, std::string& entryName) {
  dosName = CutAtNul(dosName);
  std::size_t cut = dosName.find_last_of("\\/:");
  std::string_view directory = cut == std::string_view::npos ? "" : dosName.substr(0, cut + 1);
  std::string_view last = dosName.substr(directory.size());
  if (last.empty()) return kFileNotFound;  // "SUB\" names no entry
  if (!HasWildcard(last)) return FindPlain(dosName, entryName);
  return FindMatch(directory, last, entryName);
}

}  // namespace dos::win32
