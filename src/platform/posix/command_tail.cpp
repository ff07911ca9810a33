/*
 * Turns the argument vector into the single string a DOS program reads, and checks that the quoted
 * part survives the trip. ArchiverPartCarried measures the very tail CommandTail builds, so a
 * change to the joining changes the check too.
 */
#include "platform/posix/command_tail.h"

#include "platform/dos_rules.h"
#include "platform/host.h"

namespace dos::posix {

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  bool quoted = false;
  bool firstQuoted = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    // Only the first "--" opens the quotes; a later one is joined as text.
    if (!quoted && argument == "--") {
      if (!tail.empty()) tail += ' ';
      tail += '"';
      quoted = true;
      firstQuoted = true;
      continue;
    }
    // No blank follows the opening quote: a -- b c becomes a "b c".
    if (!tail.empty() && !firstQuoted) tail += ' ';
    firstQuoted = false;
    tail += argument;
  }
  if (quoted) tail += '"';
  return tail;
}

bool ArchiverPartCarried(int argc, char** argv) {
  int first = 1;
  while (first < argc && std::string_view(argv[first]) != "--") ++first;
  if (first == argc) return true;
  std::string archiverPart;
  for (int i = first + 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (argument.find('"') != std::string_view::npos) return false;
    // The blank left at the end does not count, since JoinedLength splits the text again.
    archiverPart.append(argument).append(" ");
  }
  return JoinedLength(archiverPart) <= kArchiverPartLength &&
         JoinedLength(CommandTail(argc, argv)) <= kCommandLineLength;
}

}  // namespace dos::posix

namespace dos {

// The options stand alone on the command line, where no DOS tail could be
// meant: "talypack --help /L" runs the tool as before.
HostOption HostOptionOf(int argc, char** argv) {
  if (argc != 2) return HostOption::kNone;
  const std::string_view argument = argv[1];
  if (argument == "--help") return HostOption::kHelp;
  if (argument == "--version") return HostOption::kVersion;
  return HostOption::kNone;
}

}  // namespace dos
