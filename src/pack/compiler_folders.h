// The folders a project tells its compiler: the /U (units), /I (includes)
// and /O (objects) switches of TPC.CFG beside the main source or in the
// current directory, and of the tpc and bpc command lines in the .BAT and
// .CMD files and the MAKEFILE beside the main source ("-U" as well as "/U",
// ";" between folders). The files are only read, each its first
// kReadLimit bytes, at most kFileLimit of them.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "platform/dos.h"

namespace talypack {

struct CompilerFolder {
  std::string folder;  // as written, upper case, without a closing "\"
  std::string from;    // the file that names it ("TPC.CFG", "MAKE.BAT")
};

inline constexpr std::size_t kReadLimit = 64 * 1024;
inline constexpr std::size_t kFileLimit = 16;

// Reads up to limit bytes of a file; no when it cannot be opened.
bool ReadFileStart(dos::Machine& machine, const std::string& name, std::size_t limit,
                   std::string& bytes);

// The folders in the order the files give them, each once. sourceDir is
// the main source's folder ("" or "SRC\"); scripts are the names of the
// build scripts beside it, as the folder lists them.
std::vector<CompilerFolder> ReadCompilerFolders(dos::Machine& machine, const std::string& sourceDir,
                                                const std::vector<std::string>& scripts);

// Yes for a name a build script or compiler configuration has: *.BAT,
// *.CMD, MAKEFILE, MAKEFILE.*, TPC.CFG, BPC.CFG.
bool IsBuildScript(const std::string& name);

}  // namespace talypack
