#include "run/driver.h"

#include <new>
#include <string>
#include <vector>

#include "base/console.h"
#include "base/console_texts.h"
#include "base/exit_path.h"
#include "pack/archiver.h"
#include "pack/build_hints.h"
#include "pack/list_writer.h"
#include "run/command_line.h"
#include "scan/traversal.h"
#include "scan/unit_folders.h"

namespace talypack {

namespace {

void EndOnBreak(void* context) { CutRunShort(*static_cast<Context*>(context), kExitBreak); }

void EchoSettings(Context& context) {
  const Settings& settings = context.settings;
  WriteText(context, "SOURCE    : ");
  WriteText(context, settings.SourceName);
  WriteLine(context, "<<<");
  WriteText(context, "ZIP parms : ");
  WriteText(context, settings.ZipParms);
  WriteLine(context, "<<<");
  WriteText(context, "fLog      : ");
  WriteFlag(context, settings.fLog);
  EndLine(context);
  WriteText(context, "fTPU      : ");
  WriteFlag(context, settings.fTPU);
  EndLine(context);
  WriteText(context, "ZipName   : ");
  WriteText(context, settings.ZipName);
  WriteLine(context, "<<<");
}

// Memory that runs out outside the list, which ends the run on its own, ends
// it the same way: the message on a line of its own, 203, and nothing half
// done left behind. A run that was ending already (a break, a console that
// failed) and ran out in its exit steps says nothing more.
[[noreturn]] void EndOutOfMemory(Context& context) {
  if (!context.fCutShort) {
    if (context.consoleLine.size != 0) EndLine(context);
    WriteLine(context, "TALYPACK: Not enough memory!");
  }
  CutRunShort(context, kExitOutOfMemory);
}

// The hints are advice: when they do not fit in the memory left they are
// dropped, one line says so (made once their memory is back), and the run
// goes on as without them.
template <typename Make, typename LeftOut>
auto HintsThatFit(Context& context, Make makeHints, LeftOut leftOut) -> decltype(makeHints()) {
  try {
    return makeHints();
  } catch (const std::bad_alloc&) {
    // Out of memory in the exit steps of a run that ended meanwhile (a
    // break, a console that failed): that run is not the hints' to go on.
    if (context.fCutShort) throw;
    return leftOut();
  }
}

constexpr const char* kHintsLeftOut = "not enough memory for the hints: they are left out";

// A main source that cannot be opened ends the run on its progress line,
// without usage text or notice.
[[noreturn]] void EndWithoutSource(Context& context) {
  if (context.IOErr == dos::kFileNotFound) {
    WriteLine(context, "Source file not found.");
  } else {
    WriteText(context, "IOErr of ");
    WriteNumber(context, context.IOErr);
    WriteLine(context, " while opening source.");
  }
  // A source not where it is named, also in a folder that is not there: a
  // file of its name may lie below.
  if (context.IOErr == dos::kFileNotFound || context.IOErr == dos::kPathNotFound) {
    WriteErrorLines(context, HintsThatFit(
                                 context, [&] { return MakeSourceHints(context); },
                                 [] { return std::vector<std::string>{kHintsLeftOut}; }));
  }
  EndRun(context, kExitSourceNotOpened);
}

[[noreturn]] void RunSteps(Run& run) {
  Context& context = run.context;
  Settings& settings = context.settings;
  ClaimMemory(context, run.memory, run.FileList);
  context.machine.SetBreakHandler(EndOnBreak, &context);

  ShowBanner(context);
  ClearScanFlags(run.scan);
  ParseCommandLine(context);
  context.UnitFolders = ReadUnitFolders(context.machine);

  PathParts source = SplitPath(settings.SourceName);
  settings.ZipName = source.Name;
  if (source.Ext.Empty()) {
    settings.SourceName = TextConcat({source.Dir, source.Name, ".PAS"});
  }
  EchoSettings(context);
  // The settings are on the console before the scan, however long it takes,
  // and a console that takes nothing ends the run before any file is read.
  FlushConsole(context);

  StartScanAhead(context, run.reader);
  WriteText(context, "PROCESSING: ");
  WriteText(context, settings.SourceName);
  // The count starts with the main source; a source that cannot be opened
  // ends the run before anything reads it.
  run.scan.TotalLines = 0;
  context.IOErr = ScanFile(context, run.scan, run.reader, settings.SourceName, run.FileList);
  if (context.IOErr != dos::kOk) EndWithoutSource(context);
  EndLine(context);

  ScanListedFiles(context, run.scan, run.reader, run.FileList);
  WriteText(context, "Total Lines read=");
  WriteNumber(context, run.scan.TotalLines);
  EndLine(context);

  if (!settings.fLog) {
    // The list must never take the place of a file it names.
    context.IOErr = ListFileIsCollected(context, run.FileList, "TALYPACK.DAT")
                        ? dos::kAccessDenied
                        : CreateForWriting(context, run.ListFile, "TALYPACK.DAT");
    if (context.IOErr != dos::kOk) Fail(context, kFailIOErr);
    EraseListIfCutShort(context, run.listFileStep, run.ListFile);
  }
  int missing = EmitAllEntries(context, run.FileList, run.ListFile);
  // Made while the list still lives: the archiver gets its memory.
  BuildHints hints = HintsThatFit(
      context, [&] { return MakeBuildHints(context, run.FileList, missing); },
      [] {
        return BuildHints{{kHintsLeftOut}, {kHintsLeftOut}};
      });
  WriteErrorLines(context, hints.beforeArchiver);
  bool fArchiverSucceeded = true;
  if (!settings.fLog) {
    context.IOErr = CloseTextFile(context, run.ListFile);
    if (context.IOErr != dos::kOk) Fail(context, kFailIOErr);
    fArchiverSucceeded = RunArchiver(context, run.FileList, run.ListFile, run.listFileStep);
  }

  EndLine(context);
  ShowNotice(context);
  // Said again below what the archiver printed, as the last thing of the run.
  if (!settings.fLog) WriteErrorLines(context, hints.afterArchiver);
  // An archiver that failed or was killed made no archive: say so in the code.
  EndRun(context, fArchiverSucceeded ? kExitNormal : kExitArchiverFailed);
}

}  // namespace

void RunTalypack(Run& run) {
  try {
    RunSteps(run);
  } catch (const std::bad_alloc&) {
    // Nothing reads the list or the workers' scans any more: their memory
    // goes first, so that the exit steps have room to erase the list file.
    run.FileList.Release();
    run.reader.ahead.Stop();
    EndOutOfMemory(run.context);
  }
}

}  // namespace talypack
