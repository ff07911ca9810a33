#include "pack/archiver.h"

#include <string>

#include "base/console.h"
#include "base/console_texts.h"
#include "pack/memory.h"
#include "pack/program_search.h"

namespace talypack {

namespace {

// Where this installation keeps its own archiver, for a user whose PATH
// leads to none; empty when it keeps none.
std::string CompanionHint(dos::Machine& machine) {
  std::string directory = machine.CompanionArchiverDirectory();
  if (directory.empty()) return directory;
  return "this installation's archiver PKZIP.EXE is in " + directory +
         ": add that directory to PATH";
}

}  // namespace

bool RunArchiver(Context& context, FileList& list, TextFile& listFile, ListFileStep& listStep) {
  dos::Machine& machine = context.machine;
  const Settings& settings = context.settings;
  WriteLine(context, "Calling PKZIP");
  // Only an ".EXE" may be run: a PKZIP.COM or PKZIP.BAT found first is refused
  // even when a PKZIP.EXE lies further along the path.
  ShortText found = FindProgram(machine, "PKZIP");
  if (found.Empty() || TextFind(".EXE", found) == 0) {
    Fail(context, kFailNoArchiver, CompanionHint(machine));
  }

  FlushConsole(context);
  ReleaseForChild(context, list);
  machine.SwapHandlers();
  // Searched again with the handling the child will have, so that a device
  // error on the way meets that handling.
  ShortText programPath = FindProgram(machine, "PKZIP");
  ShortText commandTail = TextConcat({settings.ZipName, " @TALYPACK.DAT", " ", settings.ZipParms});
  int exitStatus = 0;
  HandOverListFile(context, listStep);
  dos::Error loadError = machine.Execute(programPath, commandTail, exitStatus);
  machine.SwapHandlers();

  if (loadError != dos::kOk) {
    context.IOErr = loadError;
    Fail(context, kFailIOErr);
  }
  context.IOErr = EraseFile(context, listFile);
  if (context.IOErr != dos::kOk) Fail(context, kFailIOErr);
  return exitStatus == 0;
}

}  // namespace talypack
