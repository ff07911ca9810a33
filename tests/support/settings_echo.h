// What the tool itself writes to the console, apart from what it repeats:
// the settings echo gives back the source name, the archiver parameters and
// the archive name as the user typed them, and those may hold any text.
#pragma once

#include <string>
#include <string_view>

namespace dos::sim {

// The console bytes with the value of each echo line ("SOURCE    : ",
// "ZIP parms : ", "ZipName   : ") left out, up to the "<<<" that closes it;
// the rest of a line cut before its "<<<" is left out too.
inline std::string WithoutEchoedSettings(std::string_view console) {
  static constexpr std::string_view kEchoLabels[] = {
      "SOURCE    : ", "ZIP parms : ", "ZipName   : "};
  std::string written;
  while (!console.empty()) {
    std::size_t end = console.find("\r\n");
    std::string_view line = console.substr(0, end);
    console.remove_prefix(end == std::string_view::npos ? console.size() : end + 2);
    for (std::string_view label : kEchoLabels) {
      if (!line.starts_with(label)) continue;
      // The parameters may hold "<<<" themselves: the echo's own is the last.
      std::size_t close = line.rfind("<<<");
      bool fClosed = close != std::string_view::npos && close >= label.size();
      written.append(label).append(fClosed ? line.substr(close) : std::string_view());
      line = {};
      break;
    }
    written.append(line);
    if (end != std::string_view::npos) written.append("\r\n");
  }
  return written;
}

}  // namespace dos::sim
