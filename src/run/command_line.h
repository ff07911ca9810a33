// The command line: the main source file name, the archiver parameters and
// the switches /T and /L.
#pragma once

#include "base/context.h"

namespace talypack {

// Sets CmdLine, SourceName, ZipParms, fLog and fTPU of the run's settings
// from the machine's parameters, or ends the run through Fail with a code
// from 1 to 4.
void ParseCommandLine(Context& context);

}  // namespace talypack
