/*
 * Turns the environment's folder list into upper-cased entries and joins an entry with a name into
 * a path to try. Because empty entries are dropped here, NameInFolder can read the folder's last
 * character without a test.
 */
#include "scan/unit_folders.h"

#include <string_view>

#include "platform/dos_rules.h"

namespace talypack {

namespace {

constexpr std::string_view kVariable = "TALYPACK_DIRS=";

}  // namespace

std::vector<std::string> ReadUnitFolders(dos::Machine& machine) {
  std::vector<std::string> folders;
  for (const std::string& entry : machine.Environment()) {
    if (!std::string_view(entry).starts_with(kVariable)) continue;
    std::string_view rest = std::string_view(entry).substr(kVariable.size());
    while (!rest.empty()) {
      std::size_t end = rest.find(';');
      std::string_view folder = rest.substr(0, end);
      if (!folder.empty()) folders.push_back(dos::UpperName(folder));
      // Without a further ";" end is npos, and npos + 1 would wrap to 0 and loop forever.
      rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    }
    break;
  }
  return folders;
}

bool IsRootedName(std::string_view name) {
  return (!name.empty() && name[0] == '\\') || (name.size() >= 2 && name[1] == ':');
}

bool NameInFolder(std::string_view folder, const ShortText& name, ShortText& path) {
  std::string_view part = name.View();
  if (IsRootedName(part)) part.remove_prefix(dos::LastPartStart(part));
  // "C:\TP" gets a backslash; "C:\" and "C:" do not, so "C:" and "X.PAS" give "C:X.PAS".
  bool fNeedsBackslash = folder.back() != '\\' && folder.back() != ':';
  if (folder.size() + (fNeedsBackslash ? 1 : 0) + part.size() >
      static_cast<std::size_t>(ShortText::kMaxLength)) {
    return false;
  }
  path = TextConcat({folder, fNeedsBackslash ? "\\" : "", part});
  return true;
}

}  // namespace talypack
