#include "platform/posix/environment_view.h"

namespace dos::posix {

std::string DosPathValue(std::string_view hostPath) {
  std::string value;
  std::size_t at = 0;
  while (true) {
    std::size_t end = hostPath.find(':', at);
    if (end == std::string_view::npos) end = hostPath.size();
    std::string_view entry = hostPath.substr(at, end - at);
    if (at > 0) value += ';';
    if (entry.empty()) {
      value += '.';
    } else {
      for (char c : entry) value += c == '/' ? '\\' : c;
    }
    if (end == hostPath.size()) break;
    at = end + 1;
  }
  return value;
}

std::vector<std::string> DosEnvironment(char** environment) {
  std::vector<std::string> entries;
  constexpr std::string_view kPath = "PATH=";
  for (char** entry = environment; entry != nullptr && *entry != nullptr; ++entry) {
    std::string_view text = *entry;
    if (text.substr(0, kPath.size()) == kPath) {
      entries.push_back(std::string(kPath) + DosPathValue(text.substr(kPath.size())));
    } else {
      entries.emplace_back(text);
    }
  }
  return entries;
}

}  // namespace dos::posix
