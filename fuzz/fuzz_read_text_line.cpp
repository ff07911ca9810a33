// ReadTextLine over arbitrary file bytes: every line read is at most 255
// characters and holds no CR, LF or ^Z, the reading ends, and the lines are
// those the DOS rules give for the bytes before the first ^Z, whether read
// into a line, where they lie in the buffer, or from the bytes held in
// memory, as the workers that scan ahead read them.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/text_file.h"
#include "fuzz_check.h"
#include "support/simulated_dos.h"
#include "text_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  dos::sim::SimulatedDos machine;
  machine.AddFile("C:\\IN.PAS", bytes);
  talypack::Context context(machine);

  static talypack::TextFile file;
  talypack::ShortText line;
  fuzz::Check(talypack::OpenForReading(context, file, "IN.PAS") == dos::kOk, "the file opens");
  std::vector<std::string> lines;
  while (!talypack::AtEndOfText(context, file)) {
    talypack::ReadTextLine(context, file, line);
    std::string_view text = line;
    fuzz::Check(text.find_first_of("\r\n\x1a") == std::string_view::npos,
                "a line holds no CR, LF or ^Z");
    lines.emplace_back(text);
    fuzz::Check(lines.size() <= size, "the reading ends");
  }
  fuzz::Check(lines == fuzz::ExpectedLines(bytes), "the lines follow the DOS rules");
  talypack::CloseTextFile(context, file);
  // Read again where the lines lie in the buffer: the same lines.
  fuzz::Check(talypack::OpenForReading(context, file, "IN.PAS") == dos::kOk, "the file reopens");
  std::vector<std::string> inPlace;
  while (!talypack::AtEndOfText(context, file) && inPlace.size() <= size) {
    inPlace.emplace_back(talypack::ReadTextLineInPlace(context, file, line));
  }
  fuzz::Check(inPlace == lines, "lines read in place are the lines read");
  talypack::CloseTextFile(context, file);
  talypack::TextInMemory held{bytes};
  std::vector<std::string> inMemory;
  while (!talypack::AtEndOfText(held) && inMemory.size() <= size) {
    inMemory.emplace_back(talypack::ReadTextLine(held));
  }
  fuzz::Check(inMemory == lines, "lines read from memory are the lines read from the file");
  fuzz::Check(machine.OpenFileCount() == 0, "the file is closed");
  fuzz::CheckNoDefects(machine);
  return 0;
}
