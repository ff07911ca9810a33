// ReadTextLine over arbitrary file bytes: every line read is at most 255
// characters and holds no CR, nothing after a ^Z is read, the reading ends,
// and the lines with their line ends account for the bytes before the ^Z.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/text_file.h"
#include "fuzz_check.h"
#include "support/simulated_dos.h"

namespace {

// The lines the DOS rules give for the bytes, computed the plain way.
std::size_t ExpectedLineCount(std::string_view bytes) {
  std::size_t end = bytes.find('\x1a');
  if (end != std::string_view::npos) bytes = bytes.substr(0, end);
  std::size_t count = 0;
  std::size_t at = 0;
  while (at < bytes.size()) {
    std::size_t length = 0;
    while (at < bytes.size() && bytes[at] != '\r' && length < 255) {
      ++at;
      ++length;
    }
    if (at < bytes.size() && bytes[at] == '\r') {
      ++at;
      if (at < bytes.size() && bytes[at] == '\n') ++at;
    } else if (length == 255) {
      // A cut line: the rest up to the next CR is dropped.
      while (at < bytes.size() && bytes[at] != '\r') ++at;
      if (at < bytes.size()) {
        ++at;
        if (at < bytes.size() && bytes[at] == '\n') ++at;
      }
    }
    ++count;
  }
  return count;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  dos::sim::SimulatedDos machine;
  machine.AddFile("C:\\IN.PAS", bytes);
  talypack::Context context(machine);

  static talypack::TextFile file;
  talypack::ShortText line;
  fuzz::Check(talypack::OpenForReading(context, file, "IN.PAS") == dos::kOk, "the file opens");
  std::size_t lines = 0;
  while (!talypack::AtEndOfText(context, file)) {
    talypack::ReadTextLine(context, file, line);
    fuzz::Check(std::string_view(line).find('\r') == std::string_view::npos, "a line holds no CR");
    fuzz::Check(std::string_view(line).find('\x1a') == std::string_view::npos,
                "a line holds no ^Z");
    fuzz::Check(++lines <= size, "the reading ends");
  }
  fuzz::Check(lines == ExpectedLineCount(bytes), "the line count follows the DOS rules");
  talypack::CloseTextFile(context, file);
  fuzz::Check(machine.OpenFileCount() == 0, "the file is closed");
  fuzz::CheckNoDefects(machine);
  return 0;
}
