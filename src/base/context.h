// The state of one run that every part of the tool works on, passed to each
// by reference: the machine the run is on, the settings of its command line,
// the unit folders of TALYPACK_DIRS, the error number of the last tested
// operation, the chain of exit steps and whether the run was cut short, and
// the console line being made.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/short_text.h"
#include "platform/dos.h"

namespace talypack {

struct Context;

// A step that runs when the run ends, with the data it works on. A step that
// installs itself saves the one before and puts it back when it runs, so the
// steps form a chain.
struct ExitStep {
  void (*proc)(Context& context, void* data) = nullptr;
  void* data = nullptr;

  explicit operator bool() const { return proc != nullptr; }
};

// The command line as the run understood it.
struct Settings {
  ShortText CmdLine;     // at the end: exactly the source name
  ShortText SourceName;  // upper case, never empty; ".PAS" added when it had no extension
  ShortText ZipParms;    // the text between the first two double quotes, as typed
  ShortText ZipName;     // the source's name part: no directory, no extension
  bool fLog = false;     // /L: only report what would be archived
  bool fTPU = false;     // /T: take the compiled unit beside each unit source
};

// The console line being made: its text is held until the line ends and then
// written whole, so a line never reaches the console in pieces.
struct ConsoleLine {
  static constexpr std::size_t kCapacity = 512;
  char bytes[kCapacity];
  std::size_t size = 0;
  // CR LF, as DOS ends a line; LF for the answers to the host's own options,
  // which a POSIX user pipes into the host's tools.
  std::string_view end = "\r\n";
};

struct Context {
  explicit Context(dos::Machine& machine) : machine(machine) {}
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  dos::Machine& machine;
  Settings settings;
  // The folders of TALYPACK_DIRS, read once at start; none when it is unset.
  std::vector<std::string> UnitFolders;
  // The error number of the last tested file operation or archiver run.
  std::uint16_t IOErr = 0;
  // The exit step that runs first when the run ends.
  ExitStep ExitProc;
  // Set for the exit steps when the run is cut short (see CutRunShort).
  bool fCutShort = false;
  ConsoleLine consoleLine;
};

}  // namespace talypack
