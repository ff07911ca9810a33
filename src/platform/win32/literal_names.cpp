#include "platform/win32/literal_names.h"

#include "platform/dos_rules.h"
#include "platform/win32/directory_search.h"
#include "platform/win32/oem_text.h"
#include "platform/win32/windows_api.h"

namespace dos::win32 {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

bool IsPathSeparator(char c) { return c == '\\' || c == '/'; }

bool HasHighByte(std::string_view part) {
  for (char c : part) {
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  }
  return false;
}

// Yes when Windows would not take the part as the name of an entry
// spelt so: it drops the dots and blanks that end it, a ":" reads as a
// drive or a stream, the other bytes cannot be in a Windows name at all,
// and a device name is the device.
bool ReadsOtherwise(std::string_view part) {
  if (part.back() == '.' || part.back() == ' ') return true;
  for (char c : part) {
    if (static_cast<unsigned char>(c) < 32 ||
        std::string_view("<>:\"|*?").find(c) != std::string_view::npos)
      return true;
  }
  return NamesDosDevice(part);
}

bool SameAsciiName(std::string_view a, std::string_view b) { return UpperName(a) == UpperName(b); }

// The entry's name, in the OEM code page; false when the code page cannot
// spell it, so that no DOS name can name it.
bool OemEntryName(const WIN32_FIND_DATAW& data, std::string& name) {
  bool fExact = false;
  name = OemFromWide(data.cFileName, &fExact);
  return fExact;
}

// The part as the directory (a DOS name with its closing separator, or
// "") lists the entry that it names without regard to ASCII letter case;
// false when it lists none. A part that names no entry at all is left to
// the call that is made with it.
bool SpeltAsListed(const std::string& directory, std::string_view part, std::string& spelt) {
  WIN32_FIND_DATAW data{};
  HANDLE search = FindFirstFileW(WideFromOem(directory + std::string(part)).c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) {
    spelt = part;
    return true;
  }
  FindClose(search);
  if (OemEntryName(data, spelt) && SameAsciiName(spelt, part)) {
    spelt = part;  // the entry Windows finds for the part as written
    return true;
  }
  // Windows matched another letter case beyond ASCII, or another entry of
  // the directory may be the one: the listing decides, as on Linux.
  bool fFound = false;
  search = FindFirstFileW((WideFromOem(directory) + L"*").c_str(), &data);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    std::string name;
    if (!OemEntryName(data, name) || !SameAsciiName(name, part)) continue;
    if (name == part || !fFound || name < spelt) spelt = name;
    fFound = true;
    if (name == part) break;
  } while (FindNextFileW(search, &data));
  FindClose(search);
  return fFound;
}

}  // namespace

Error LiteralName(std::string_view dosName, bool fPattern, std::string& name) {
  dosName = CutAtNul(dosName);
  name.clear();
  if (NamesNetworkPath(dosName)) return kPathNotFound;
  std::size_t at = 0;
  if (dosName.size() >= 2 && IsAsciiLetter(dosName[0]) && dosName[1] == ':') at = 2;
  name.assign(dosName.substr(0, at));
  for (;;) {
    std::size_t end = at;
    while (end < dosName.size() && !IsPathSeparator(dosName[end])) ++end;
    std::string_view part = dosName.substr(at, end - at);
    bool fLast = end == dosName.size();
    // A part Linux would find nothing for: a missing directory on the way,
    // or a missing entry of the directory before it.
    auto missing = [&] { return fLast ? MissingEntryError(name) : kPathNotFound; };
    if (part.empty() || part == "." || part == ".." || (fLast && fPattern && HasWildcard(part))) {
      name += part;
    } else if (ReadsOtherwise(part)) {
      return missing();
    } else if (HasHighByte(part)) {
      std::string spelt;
      if (!SpeltAsListed(name, part, spelt)) return missing();
      name += spelt;
    } else {
      name += part;
    }
    if (fLast) return kOk;
    name += dosName[end];
    at = end + 1;
  }
}

}  // namespace dos::win32
