#include "platform/posix/installation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string_view>

namespace dos::posix {

std::string InstalledArchiverDirectory() {
  // The build tree and the installation both put the program in bin/ and
  // the archiver in libexec/talypack/ beside it.
  char self[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
  if (length <= 0) return "";
  std::string_view program(self, static_cast<std::size_t>(length));
  std::string_view bin = program.substr(0, program.rfind('/'));
  std::size_t binStart = bin.rfind('/');
  if (binStart == std::string_view::npos || bin.substr(binStart + 1) != "bin") return "";
  std::string directory = std::string(bin.substr(0, binStart)) + "/libexec/talypack";
  struct stat info;
  if (stat((directory + "/PKZIP.EXE").c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return "";
  return directory;
}

}  // namespace dos::posix
