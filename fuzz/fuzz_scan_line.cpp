// ScanLine over arbitrary lines from an arbitrary reachable flag state. The
// first byte chooses the four flags; the rest is split into lines at LF.
// After every line a "{" and a "(*" comment are never open together, and the
// list holds only sound names: not empty, no blank, not a standard unit, at
// most 80 characters, each once.
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>

#include "base/context.h"
#include "fuzz_check.h"
#include "scan/file_list.h"
#include "scan/line_scanner.h"
#include "support/simulated_dos.h"

namespace {

void CheckList(const talypack::FileList& list) {
  static const std::set<std::string_view> kStandardUnits = {"DOS", "CRT", "SYSTEM", "PRINTER",
                                                            "OVERLAY"};
  std::set<std::string> seen;
  for (talypack::FileNode* node = list.Head; node != nullptr; node = node->Next) {
    std::string_view name = node->Name;
    fuzz::Check(!name.empty(), "a listed name is not empty");
    fuzz::Check(name.find(' ') == std::string_view::npos, "a listed name holds no blank");
    fuzz::Check(kStandardUnits.count(name) == 0, "a standard unit is never listed");
    fuzz::Check(name.size() <= 80, "a listed name holds at most 80 characters");
    fuzz::Check(seen.insert(std::string(name)).second, "a name is listed once");
    if (node->Next == nullptr) fuzz::Check(node == list.Tail, "Tail is the last node");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  dos::sim::SimulatedDos machine;
  talypack::Context context(machine);
  talypack::FileList list(context);
  talypack::ScanState scan;
  unsigned flags = data[0];
  scan.fInIncludeList = (flags & 1) != 0;
  scan.fInBrace = (flags & 2) != 0;
  // Only one kind of comment can be open at a time.
  scan.fInParen = (flags & 4) != 0 && !scan.fInBrace;
  scan.fInUses = (flags & 8) != 0;

  std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  while (true) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    if (line.size() > 255) line = line.substr(0, 255);
    talypack::ShortText source(line);
    talypack::ScanLine(scan, source, list);
    fuzz::Check(std::string_view(source) == line, "the caller's line is left unchanged");
    fuzz::Check(!(scan.fInBrace && scan.fInParen),
                "a { comment and a (* comment are never open together");
    if (end == std::string_view::npos) break;
    rest.remove_prefix(end + 1);
  }
  CheckList(list);
  list.Release();
  fuzz::CheckNoDefects(machine);
  return 0;
}
