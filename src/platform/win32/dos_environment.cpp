/*
 * Walks the process's environment block and builds a list of OEM strings from it. Each entry is
 * converted first, so the PATH test and the quote removal work on OEM text.
 */
#include "platform/win32/dos_environment.h"

#include <cwchar>

#include "platform/dos_rules.h"
#include "platform/win32/oem_text.h"
#include "platform/win32/windows_api.h"

namespace dos::win32 {

namespace {

constexpr std::string_view kPathName = "PATH=";

}  // namespace

std::string DosPathValue(std::string_view value) {
  std::string path;
  std::string entry;
  bool fQuoted = false;
  bool fHoldsSeparator = false;
  bool fFirst = true;
  // The ";" goes before each kept entry but the first, so a dropped one leaves no gap: `"A;B";C`
  // gives `C`. The flag, not an empty path, marks the first, so `;A` keeps its leading empty
  // entry.
  auto endEntry = [&] {
    if (!fHoldsSeparator) {
      if (!fFirst) path += ';';
      path += entry;
      fFirst = false;
    }
    entry.clear();
    fHoldsSeparator = false;
  };
  for (char c : value) {
    if (c == '"') {
      fQuoted = !fQuoted;
    } else if (c == ';' && !fQuoted) {
      endEntry();
    } else {
      if (c == ';') fHoldsSeparator = true;
      entry += c;
    }
  }
  endEntry();
  return path;
}

std::vector<std::string> DosEnvironment() {
  std::vector<std::string> entries;
  wchar_t* block = GetEnvironmentStringsW();
  if (block == nullptr) return entries;
  for (const wchar_t* entry = block; *entry != L'\0'; entry += std::wcslen(entry) + 1) {
    // "=C:=C:\WORK" and its kind hold Windows' current directory of each
    // drive: not variables a DOS program has.
    if (*entry == L'=') continue;
    std::string text = OemFromWide(entry);
    // The "=" is part of the comparison, so PATHEXT does not match.
    if (UpperName(std::string_view(text).substr(0, kPathName.size())) == kPathName) {
      text = std::string(kPathName) + DosPathValue(std::string_view(text).substr(kPathName.size()));
    }
    entries.push_back(std::move(text));
  }
  FreeEnvironmentStringsW(block);
  return entries;
}

}  // namespace dos::win32
