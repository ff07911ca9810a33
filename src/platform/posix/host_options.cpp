/*
 * Recognises --help or --version only as the sole argument and in exact spelling; with "--help x"
 * it gives kNone.
 */
#include "platform/host_options.h"

#include <string_view>

namespace dos {

HostOption HostOptionOf(int argc, char** argv) {
  if (argc != 2) return HostOption::kNone;
  const std::string_view argument = argv[1];
  if (argument == "--help") return HostOption::kHelp;
  if (argument == "--version") return HostOption::kVersion;
  return HostOption::kNone;
}

}  // namespace dos
