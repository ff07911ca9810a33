#include "platform/win32/directory_search.h"

#include <algorithm>

#include "platform/dos_rules.h"
#include "platform/win32/host_errors.h"
#include "platform/win32/listing.h"
#include "platform/win32/oem_text.h"
#include "platform/win32/windows_api.h"

namespace dos::win32 {

namespace {

bool IsDotEntry(std::wstring_view name) { return name == L"." || name == L".."; }

Error MatchPlain(std::string_view dosName, std::vector<DirectoryEntry>& entries) {
  std::wstring hostPath = WideFromOem(dosName);
  Listing listing(hostPath);
  if (!listing.Opened()) {
    // Nothing matched, as with a pattern: 18, as DOS's own search says.
    Error error = NameError(GetLastError());
    return error == kFileNotFound ? kNoMoreFiles : error;
  }
  entries.push_back({std::move(hostPath), UpperName(OemFromWide(listing.Name()))});
  return kOk;
}

Error MatchPattern(std::string_view directory, std::string_view pattern,
                   std::vector<DirectoryEntry>& entries) {
  std::wstring hostDirectory = WideFromOem(directory);
  Listing listing(hostDirectory + L"*");
  if (!listing.Opened()) {
    DWORD code = GetLastError();
    // A drive's root has no "." entry: an empty one lists nothing at all.
    return code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES ? kNoMoreFiles
                                                                       : NameError(code);
  }
  do {
    if (IsDotEntry(listing.Name())) continue;
    bool exact = false;
    std::string name = OemFromWide(listing.Name(), &exact);
    // A name the code page cannot spell cannot be named by a DOS program
    // either; its "?" stand-ins must not match a pattern.
    if (!exact || !WildcardMatch(pattern, name)) continue;
    entries.push_back({hostDirectory + listing.Name(), UpperName(name)});
  } while (listing.Next());
  if (entries.empty()) return kNoMoreFiles;
  std::sort(entries.begin(), entries.end(),
            [](const DirectoryEntry& a, const DirectoryEntry& b) { return a.dosName < b.dosName; });
  return kOk;
}

}  // namespace

Error NoEntryError(std::string_view dosName) {
  dosName = CutAtNul(dosName);
  if (dosName.empty() || (dosName.back() != '\\' && dosName.back() != '/')) return kOk;
  return MissingEntryError(dosName);
}

Error MissingEntryError(std::string_view directory) {
  directory = CutAtNul(directory);
  std::size_t end = directory.find_last_not_of("\\/");
  // The current directory, or the root.
  if (end == std::string_view::npos) return kFileNotFound;
  DWORD attributes = GetFileAttributesW(WideFromOem(directory.substr(0, end + 1)).c_str());
  bool fDirectory =
      attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return fDirectory ? kFileNotFound : kPathNotFound;
}

Error MatchEntries(std::string_view dosName, std::vector<DirectoryEntry>& entries) {
  entries.clear();
  // Such a name matches nothing: 18, as for any name that finds nothing.
  if (Error error = NoEntryError(dosName); error != kOk) {
    return error == kFileNotFound ? kNoMoreFiles : error;
  }
  dosName = CutAtNul(dosName);
  std::string_view directory = dosName.substr(0, LastPartStart(dosName));
  std::string_view last = dosName.substr(directory.size());
  if (last.empty()) return kFileNotFound;  // "C:" alone names no entry
  if (!HasWildcard(last)) return MatchPlain(dosName, entries);
  return MatchPattern(directory, last, entries);
}

Error ListEntries(std::string_view directory, std::size_t limit,
                  std::vector<ListedEntry>& entries) {
  entries.clear();
  std::string pattern(CutAtNul(directory));
  if (!pattern.empty() && pattern.back() != '\\' && pattern.back() != '/' &&
      pattern.back() != ':') {
    pattern += '\\';
  }
  Listing listing(WideFromOem(pattern) + L"*");
  if (!listing.Opened()) {
    DWORD code = GetLastError();
    // A drive's root has no "." entry: an empty one lists nothing at all.
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_NO_MORE_FILES) return kOk;
    Error error = NameError(code);
    return error == kFileNotFound ? kPathNotFound : error;
  }
  do {
    if (IsDotEntry(listing.Name())) continue;
    bool exact = false;
    std::string name = OemFromWide(listing.Name(), &exact);
    // A name the code page cannot spell cannot be named by a DOS program.
    if (exact) entries.push_back({UpperName(name), listing.IsDirectory()});
  } while (entries.size() < limit && listing.Next());
  return kOk;
}

Error FindFirstEntry(std::string_view dosName, std::string& entryName) {
  std::vector<DirectoryEntry> entries;
  Error error = MatchEntries(dosName, entries);
  if (error == kOk) entryName = entries.front().dosName;
  return error;
}

}  // namespace dos::win32
