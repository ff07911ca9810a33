#include "platform/posix/environment_view.h"

#include <algorithm>

namespace dos::posix {

std::string DosPathValue(std::string_view hostPath) {
  std::string value;
  bool first = true;
  std::size_t at = 0;
  while (true) {
    std::size_t end = hostPath.find(':', at);
    if (end == std::string_view::npos) end = hostPath.size();
    std::string_view entry = hostPath.substr(at, end - at);
    // DOS ends a PATH entry at ";": a directory whose name holds one cannot
    // be written in DOS form, and is left out rather than read as two.
    if (entry.find(';') == std::string_view::npos) {
      if (!first) value += ';';
      first = false;
      if (entry.empty()) {
        value += '.';
      } else {
        for (char c : entry) value += c == '/' ? '\\' : c;
      }
    }
    if (end == hostPath.size()) break;
    at = end + 1;
  }
  return value;
}

std::vector<std::string> DosEnvironment(char** environment) {
  std::vector<std::string> entries;
  constexpr std::string_view kPath = "PATH=";
  constexpr std::string_view kUnitFolders = "TALYPACK_DIRS=";
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text = *entry;
    if (text.substr(0, kPath.size()) == kPath) {
      entries.push_back(std::string(kPath) + DosPathValue(text.substr(kPath.size())));
    } else if (text.substr(0, kUnitFolders.size()) == kUnitFolders) {
      // Already a DOS list, ";" between its folders: only the host's "/" is
      // turned into "\".
      std::string folders(text);
      std::replace(folders.begin(), folders.end(), '/', '\\');
      entries.push_back(std::move(folders));
    } else {
      entries.emplace_back(text);
    }
  }
  return entries;
}

}  // namespace dos::posix
