// The command line: the main source file name, the archiver parameters and
// the switches /T and /L.
#pragma once

#include "run/short_text.h"

namespace talypack {

extern ShortText CmdLine;     // at the end: exactly the source name
extern ShortText SourceName;  // upper case, never empty
extern ShortText ZipParms;    // the text between the first two double quotes, as typed
extern bool fLog;             // /L: only report what would be archived
extern bool fTPU;             // /T: take the compiled unit beside each unit source

// Sets the five values above from the parameters, or ends the run through
// Fail with a code from 1 to 4.
void ParseCommandLine();

}  // namespace talypack
