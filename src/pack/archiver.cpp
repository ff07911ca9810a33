#include "pack/archiver.h"

#include "pack/memory.h"
#include "pack/program_search.h"
#include "platform/dos.h"
#include "run/command_line.h"
#include "run/console.h"
#include "run/console_texts.h"
#include "run/driver.h"
#include "run/text_file.h"

namespace talypack {

bool RunArchiver() {
  WriteLine("Calling PKZIP");
  if (FindProgram("PKZIP").Empty()) Fail(kFailNoArchiver);
  // Only an ".EXE" may be run: a PKZIP.COM or PKZIP.BAT found first is refused
  // even when a PKZIP.EXE lies further along the path.
  if (TextFind(".EXE", FindProgram("PKZIP")) == 0) Fail(kFailNoArchiver);

  ReleaseForChild();
  dos::Machine& machine = dos::System();
  machine.SwapHandlers();
  // Searched again with the handling the child will have, so that a device
  // error on the way meets that handling.
  ShortText programPath = FindProgram("PKZIP");
  ShortText commandTail = TextConcat({ZipName, " @TALYPACK.DAT", " ", ZipParms});
  int exitStatus = 0;
  dos::Error loadError = machine.Execute(programPath, commandTail, exitStatus);
  machine.SwapHandlers();

  if (loadError != dos::kOk) {
    IOErr = loadError;
    Fail(kFailIOErr);
  }
  IOErr = EraseFile(ListFile);
  if (IOErr != dos::kOk) Fail(kFailIOErr);
  return exitStatus == 0;
}

}  // namespace talypack
