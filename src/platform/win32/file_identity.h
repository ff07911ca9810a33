// Which file a name leads to on Windows: the volume and the file's index on
// it, the same for every name of one file (its hard links, "SUB\..\X").
#pragma once

#include <cstdint>
#include <string_view>

namespace dos::win32 {

struct FileIdentity {
  std::uint32_t volume = 0;
  std::uint64_t index = 0;
  std::uint32_t links = 0;       // the names the file has
  bool fLink = false;            // the name itself is a link (a reparse point)
  std::uint32_t attributes = 0;  // FILE_ATTRIBUTE_READONLY and its kind
  bool operator==(const FileIdentity& other) const {
    return volume == other.volume && index == other.index;
  }
};

// False when the OEM name leads to no existing entry. A link is not
// followed.
bool IdentityOf(std::string_view name, FileIdentity& identity);
// The same for an open handle.
bool IdentityOfHandle(void* handle, FileIdentity& identity);

}  // namespace dos::win32
