// A whole run on the simulated DOS machine: a few files with names and
// contents from the input, parameters from the input, an archiver that may be
// missing, fail or be killed, a disk that may fill, a memory budget, a break,
// unit folders that may hold some of the files.
// The run always ends, with a code of its exit-code table; the sources are
// left as they were; no program but the archiver runs, and it gets the list
// file; the memory held stays in proportion to the input; the line total
// counts the lines of the files scanned by the DOS rules (CR, CR LF or a bare
// LF ends a line); standard error holds hints only, each line of its own.
// Each input runs both ways, plain and with workers scanning ahead, and the
// two must tell the same (RunWholeTool, which reports a difference as a
// defect of the machine).
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/exit_codes.h"
#include "fuzz_check.h"
#include "support/settings_echo.h"
#include "support/simulated_dos.h"
#include "support/whole_run.h"
#include "text_lines.h"

namespace {

const std::set<int> kExitCodes = {0, 1, 2, 3, 4, 5, 6, 7, 8, 101, 203, 255};

std::string FileName(FuzzedDataProvider& input) {
  static const char* const kExtensions[] = {".PAS", ".INC", ".TPU", ".DAT", ".TXT"};
  std::string base;
  for (char c : input.ConsumeRandomLengthString(8)) {
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_') {
      base += c;
    } else if (c >= 'a' && c <= 'z') {
      base += static_cast<char>(c - 'a' + 'A');
    }
  }
  if (base.empty()) base = "MAIN";
  return base + kExtensions[input.ConsumeIntegralInRange<int>(0, 4)];
}

// A run whose scan came to its end, and whose every scanned file is one of
// the sources by its exact name, reports as its line total the lines of
// those files by the reference rules, summed as the 16-bit total is. Other
// runs are not checked here, nor a line the console took only in part
// before it failed.
void CheckLineTotal(std::string_view console, const std::map<std::string, std::string>& sources) {
  constexpr std::string_view kProcessing = "PROCESSING: ";
  constexpr std::string_view kTotal = "Total Lines read=";
  std::uint16_t total = 0;
  for (std::size_t end = console.find("\r\n"); end != std::string_view::npos;
       end = console.find("\r\n")) {
    std::string_view line = console.substr(0, end);
    console.remove_prefix(end + 2);
    if (line.starts_with(kTotal)) {
      fuzz::Check(line.substr(kTotal.size()) == std::to_string(total),
                  "the line total counts the lines by the DOS rules");
      return;
    }
    if (!line.starts_with(kProcessing)) continue;
    auto source = sources.find(std::string(line.substr(kProcessing.size())));
    if (source == sources.end()) return;
    total = static_cast<std::uint16_t>(total + fuzz::ExpectedLines(source->second).size());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider input(data, size);
  dos::sim::SimulatedDos machine;
  machine.AddDirectory("C:\\UTIL");

  std::map<std::string, std::string> sources;
  int fileCount = input.ConsumeIntegralInRange<int>(0, 4);
  for (int i = 0; i < fileCount; ++i) {
    std::string name = FileName(input);
    sources[name] = input.ConsumeRandomLengthString(4096);
  }
  bool fFirstReadOnly = input.ConsumeBool();

  std::uint8_t where = input.ConsumeIntegral<std::uint8_t>();
  if (where & 1) machine.AddFile("C:\\UTIL\\PKZIP.EXE", "MZ");
  if (where & 2) machine.AddFile("C:\\PKZIP.EXE", "MZ");
  std::vector<std::string> environment = {"COMSPEC=C:\\COMMAND.COM", "PATH=C:\\DOS;C:\\UTIL"};
  // Every second source (but the first) in a unit folder, where the run
  // finds it only through TALYPACK_DIRS.
  if (where & 64) environment.push_back("TALYPACK_DIRS=SUB;\\LIB\\");
  std::map<std::string, std::string> placed;  // the sources by their names on the disk
  int index = 0;
  for (const auto& [name, bytes] : sources) {
    bool fInFolder = (where & 64) && index % 2 == 1;
    placed[fInFolder ? (index % 4 == 1 ? "SUB\\" : "C:\\LIB\\") + name : name] = bytes;
    ++index;
  }
  for (const auto& [name, bytes] : placed) machine.AddFile(name, bytes);
  if (fFirstReadOnly && !sources.empty()) {
    machine.SetAttributes(sources.begin()->first, dos::sim::kReadOnly);
  }
  machine.SetEnvironment(environment);
  dos::sim::ChildResult child;
  switch (input.ConsumeIntegralInRange<int>(0, 3)) {
    case 0: break;
    case 1: child.exitStatus = input.ConsumeIntegral<std::uint8_t>(); break;
    case 2: child.exitStatus = dos::kKilled; break;
    case 3:
      child.loadError = input.ConsumeBool() ? dos::kNotEnoughMemory : dos::kInvalidFormat;
      break;
  }
  machine.SetChildResult(child);
  if (where & 4) machine.FillDiskAfter('C', input.ConsumeIntegralInRange<std::size_t>(0, 512));
  if (where & 8) machine.SetMemoryBudget(input.ConsumeIntegralInRange<std::size_t>(0, 1 << 16));
  if (where & 16) machine.FailConsoleAfter(input.ConsumeIntegralInRange<std::size_t>(0, 4096));
  if (where & 32) machine.BreakAtServiceCall(input.ConsumeIntegralInRange<int>(1, 400));
  machine.SetCommandTail(input.ConsumeRemainingBytesAsString());

  int code = dos::sim::RunWholeTool(machine);
  fuzz::Context() = "exit code " + std::to_string(code) + ", console:\n" + machine.ConsoleBytes();
  fuzz::Check(kExitCodes.count(code) == 1, "the run ends with a code of the table");
  CheckLineTotal(machine.ConsoleBytes(), sources);
  // The echo of the parameters may hold any text, a hint's among it.
  fuzz::Check(dos::sim::WithoutEchoedSettings(machine.ConsoleBytes()).find("talypack: ") ==
                  std::string::npos,
              "hints never reach the console");
  std::string_view errors = machine.ErrorBytes();
  for (std::size_t end = errors.find("\r\n"); !errors.empty(); end = errors.find("\r\n")) {
    fuzz::Check(end != std::string_view::npos && errors.starts_with("talypack: "),
                "each line on standard error is a hint of its own");
    if (end == std::string_view::npos) break;
    errors.remove_prefix(end + 2);
  }

  for (const auto& [name, bytes] : placed) {
    if (name == "TALYPACK.DAT") continue;
    fuzz::Check(machine.Exists(name) && machine.FileBytes(name) == bytes,
                "the sources are left as they were");
  }
  for (const dos::sim::ChildRun& run : machine.ChildRuns()) {
    std::string_view program = run.program;
    fuzz::Check(program.size() >= 9 && program.substr(program.size() - 9) == "PKZIP.EXE",
                "only the archiver runs");
    fuzz::Check(run.tail.find(" @TALYPACK.DAT ") != std::string::npos,
                "the archiver gets the list file");
  }
  fuzz::Check(machine.ChildRuns().size() <= 1, "the archiver runs at most once");
  fuzz::Check(machine.BlockBytes() == 0, "every block is given back at the end");
  fuzz::Check(machine.PeakBlockBytes() <= (std::size_t{1} << 20) + size * 1024,
              "the list's memory grows with the input only");
  // An ending in the middle leaves handles for the process exit to close;
  // the ends of a complete run close their own.
  if (code == 0 || code == talypack::kExitArchiverFailed) {
    fuzz::Check(machine.OpenFileCount() == 0, "a complete run leaves no file open");
  }
  fuzz::CheckNoDefects(machine);
  return 0;
}
