#include "platform/win32/current_directory.h"

#include "platform/dos_rules.h"
#include "platform/win32/oem_text.h"
#include "platform/win32/windows_api.h"

namespace dos::win32 {

namespace {

bool IsLetter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

// A drive letter, which IsLetter has found to be one.
char UpperLetter(wchar_t c) { return UpperChar(static_cast<char>(c)); }

// A Windows call that fills a buffer and returns the length it needs when
// the buffer is too small, or 0 on failure.
template <typename Fill>
std::wstring FilledText(Fill fill) {
  std::wstring text(MAX_PATH, L'\0');
  DWORD length = fill(static_cast<DWORD>(text.size()), text.data());
  if (length > text.size()) {
    text.resize(length);
    length = fill(static_cast<DWORD>(text.size()), text.data());
  }
  text.resize(length <= text.size() ? length : 0);
  return text;
}

char SystemDrive() {
  std::wstring windows = FilledText(
      [](DWORD size, wchar_t* buffer) { return GetSystemWindowsDirectoryW(buffer, size); });
  return !windows.empty() && IsLetter(windows[0]) ? UpperLetter(windows[0]) : 'C';
}

}  // namespace

bool SplitDriveDirectory(std::wstring_view full, char& drive, std::wstring& below) {
  constexpr std::wstring_view kLongPrefix = L"\\\\?\\";
  if (full.substr(0, kLongPrefix.size()) == kLongPrefix) full.remove_prefix(kLongPrefix.size());
  if (full.size() < 2 || !IsLetter(full[0]) || full[1] != L':') return false;
  drive = UpperLetter(full[0]);
  full.remove_prefix(2);
  while (!full.empty() && full.front() == L'\\') full.remove_prefix(1);
  while (!full.empty() && full.back() == L'\\') full.remove_suffix(1);
  below.assign(full);
  return true;
}

char CurrentDrive() {
  std::wstring current =
      FilledText([](DWORD size, wchar_t* buffer) { return GetCurrentDirectoryW(size, buffer); });
  char drive = 'C';
  std::wstring below;
  return SplitDriveDirectory(current, drive, below) ? drive : SystemDrive();
}

Error CurrentDirectoryOf(char drive, std::string& below) {
  const wchar_t root[] = {static_cast<wchar_t>(drive), L':', L'\\', L'\0'};
  if (GetDriveTypeW(root) == DRIVE_NO_ROOT_DIR) return kPathNotFound;
  // "X:" alone is the drive's current directory, which Windows keeps for
  // each drive.
  const wchar_t driveOnly[] = {static_cast<wchar_t>(drive), L':', L'\0'};
  std::wstring full = FilledText([&driveOnly](DWORD size, wchar_t* buffer) {
    return GetFullPathNameW(driveOnly, size, buffer, nullptr);
  });
  char named = drive;
  std::wstring directory;
  if (!SplitDriveDirectory(full, named, directory)) return kPathNotFound;
  below = OemFromWide(directory);
  return kOk;
}

}  // namespace dos::win32
