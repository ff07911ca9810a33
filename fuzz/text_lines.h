// The lines a DOS text file holds, computed the plain way, byte by byte: the
// reference the fuzz targets hold the reader to. A line ends at CR, at
// CR LF, or at an LF that does not follow a CR; ^Z ends the text; a line is
// cut at 255 characters and the rest of it, through its line end, is dropped.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace fuzz {

inline std::vector<std::string> ExpectedLines(std::string_view bytes) {
  bytes = bytes.substr(0, bytes.find('\x1a'));
  auto endsLine = [&](std::size_t at) { return bytes[at] == '\r' || bytes[at] == '\n'; };
  std::vector<std::string> lines;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::string line;
    while (at < bytes.size() && !endsLine(at) && line.size() < 255) line += bytes[at++];
    while (at < bytes.size() && !endsLine(at)) ++at;
    if (at < bytes.size() && bytes[at++] == '\r' && at < bytes.size() && bytes[at] == '\n') ++at;
    lines.push_back(std::move(line));
  }
  return lines;
}

}  // namespace fuzz
