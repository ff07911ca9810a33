// ParseCommandLine over arbitrary parameters, given as a DOS command tail.
// An accepted command line leaves a source name that is not empty, upper
// case, without blank or slash, and archiver parameters without a double
// quote; a rejected one ends the run through Fail with a code from 1 to 4.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "fuzz_check.h"
#include "run/command_line.h"
#include "support/simulated_dos.h"

namespace {

constexpr std::uint8_t kAccepted = 100;  // a code Fail never uses

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view tail(reinterpret_cast<const char*>(data), size);
  dos::sim::SimulatedDos machine;
  machine.SetCommandTail(tail);
  talypack::Context context(machine);
  int code = machine.RunToEnd([&] {
    talypack::ParseCommandLine(context);
    machine.Terminate(kAccepted);
  });
  if (code == kAccepted) {
    std::string_view source = context.settings.SourceName;
    fuzz::Check(!source.empty(), "an accepted source name is not empty");
    for (char c : source) {
      fuzz::Check(!(c >= 'a' && c <= 'z'), "an accepted source name is upper case");
      fuzz::Check(static_cast<unsigned char>(c) > 32, "an accepted source name holds no blank");
      fuzz::Check(c != '/', "an accepted source name holds no slash");
    }
    fuzz::Check(std::string_view(context.settings.ZipParms).find('"') == std::string_view::npos,
                "archiver parameters hold no double quote");
  } else {
    fuzz::Check(code >= 1 && code <= 4, "a rejected command line ends with 1 to 4");
  }
  fuzz::CheckNoDefects(machine);
  return 0;
}
