/*
 * Asks Windows for a file's volume, index, link count and attributes, through an open handle or
 * through a name that is opened just for the question. Both ways fill the same structure, so their
 * results can be compared.
 */
#include "platform/win32/file_identity.h"

#include "platform/dos_rules.h"
#include "platform/win32/oem_text.h"
#include "platform/win32/windows_api.h"

namespace dos::win32 {

bool IdentityOfHandle(void* handle, FileIdentity& identity) {
  BY_HANDLE_FILE_INFORMATION info{};
  if (!GetFileInformationByHandle(handle, &info)) return false;
  identity.volume = info.dwVolumeSerialNumber;
  // The high half must be widened before the shift: high 1 and low 2 give 0x100000002.
  identity.index = std::uint64_t{info.nFileIndexHigh} << 32 | info.nFileIndexLow;
  identity.links = info.nNumberOfLinks;
  identity.fLink = (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
  identity.attributes = info.dwFileAttributes;
  return true;
}

// Backup semantics let a directory be opened too; the handle is closed whether or not the query
// succeeds.
bool IdentityOf(std::string_view name, FileIdentity& identity) {
  // No access to the data: only its attributes, also of a directory or of
  // a file another process holds.
  HANDLE file =
      CreateFileW(WideFromOem(CutAtNul(name)).c_str(), FILE_READ_ATTRIBUTES,
                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                  FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  bool known = IdentityOfHandle(file, identity);
  CloseHandle(file);
  return known;
}

}  // namespace dos::win32
