// The process environment as a DOS program sees it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace dos::posix {

// A host PATH value in DOS form: each entry's "/" turned into "\", entries
// joined by ";", an empty entry (the working directory) turned into ".". An
// entry holding ";" is left out: DOS would read it as two.
std::string DosPathValue(std::string_view hostPath);

// "NAME=value" texts in order, PATH in DOS form, TALYPACK_DIRS with its "/"
// turned into "\", every other variable as it is.
std::vector<std::string> DosEnvironment(char** environment);

}  // namespace dos::posix
