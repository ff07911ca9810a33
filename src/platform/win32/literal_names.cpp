#include "platform/win32/literal_names.h"

#include "platform/dos_rules.h"
#include "platform/win32/directory_search.h"
#include "platform/win32/listing.h"
#include "platform/win32/oem_text.h"

namespace dos::win32 {

namespace {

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

// The entry's name in the OEM code page; false when the code page cannot
// spell it, so that no DOS name can name it.
bool OemEntryName(const Listing& listing, std::string& name) {
  bool fExact = false;
  name = OemFromWide(listing.Name(), &fExact);
  return fExact;
}

// The part as the directory (a DOS name with its closing separator, or
// "") lists the entry that it names without regard to ASCII letter case;
// false when it lists none. A part that names no entry at all is left to
// the call that is made with it.
bool SpeltAsListed(const std::string& directory, std::string_view part, std::string& spelt) {
  spelt = part;
  {
    Listing found(WideFromOem(directory + spelt));
    if (!found.Opened()) return true;
    std::string name;
    // The entry Windows finds for the part as written is the one.
    if (OemEntryName(found, name) && SameAsciiName(name, part)) return true;
  }
  // Windows matched another letter case beyond ASCII, or another entry of
  // the directory may be the one: the listing decides, as on Linux, the
  // entry spelt as the part first, else the first in byte order.
  bool fFound = false;
  Listing listing(WideFromOem(directory) + L"*");
  for (bool fMore = listing.Opened(); fMore; fMore = listing.Next()) {
    std::string name;
    if (!OemEntryName(listing, name) || !SameAsciiName(name, part)) continue;
    if (name == part) {
      spelt = part;
      return true;
    }
    if (!fFound || name < spelt) spelt = name;
    fFound = true;
  }
  return fFound;
}

}  // namespace

Error LiteralName(std::string_view dosName, bool fPattern, std::string& name) {
  dosName = CutAtNul(dosName);
  name.clear();
  if (NamesNetworkPath(dosName)) return kPathNotFound;
  std::size_t at = DriveLength(dosName);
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
