#include "platform/posix/command_tail.h"

#include "platform/dos_rules.h"

namespace dos::posix {

namespace {

constexpr std::size_t kCommandLineLength = 255;
// The archiver's command line: an archive name of up to 8 characters and
// " @TALYPACK.DAT " before the parameters.
constexpr std::size_t kArchiverPartLength = kCommandLineLength - 8 - 15;

// The length of the text once split into DOS parameters and joined again by
// one blank, as the command line is read.
std::size_t JoinedLength(std::string_view text) {
  std::size_t length = 0;
  for (const std::string& param : SplitCommandTail(text))
    length += (length > 0 ? 1 : 0) + param.size();
  return length;
}

}  // namespace

std::string CommandTail(int argc, char** argv) {
  std::string tail;
  bool quoted = false;
  bool firstQuoted = false;
  for (int i = 1; i < argc; ++i) {
    std::string_view argument = argv[i];
    if (!quoted && argument == "--") {
      if (!tail.empty()) tail += ' ';
      tail += '"';
      quoted = true;
      firstQuoted = true;
      continue;
    }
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
    archiverPart.append(argument).append(" ");
  }
  return JoinedLength(archiverPart) <= kArchiverPartLength &&
         JoinedLength(CommandTail(argc, argv)) <= kCommandLineLength;
}

}  // namespace dos::posix
