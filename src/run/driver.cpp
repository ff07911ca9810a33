#include "run/driver.h"

#include "pack/archiver.h"
#include "pack/list_writer.h"
#include "pack/memory.h"
#include "run/command_line.h"
#include "run/console.h"
#include "run/console_texts.h"
#include "run/exit_path.h"
#include "scan/file_list.h"
#include "scan/line_scanner.h"
#include "scan/traversal.h"

namespace talypack {

ShortText ZipName;
ShortText LineBuf;
TextFile SourceFile;
TextFile ListFile;

namespace {

void EndOnBreak() { EndRun(kExitBreak); }

void EchoSettings() {
  WriteText("SOURCE    : ");
  WriteText(SourceName);
  WriteLine("<<<");
  WriteText("ZIP parms : ");
  WriteText(ZipParms);
  WriteLine("<<<");
  WriteText("fLog      : ");
  WriteFlag(fLog);
  EndLine();
  WriteText("fTPU      : ");
  WriteFlag(fTPU);
  EndLine();
  WriteText("ZipName   : ");
  WriteText(ZipName);
  WriteLine("<<<");
}

// A main source that cannot be opened ends the run on its progress line,
// without usage text or notice.
[[noreturn]] void EndWithoutSource() {
  if (IOErr == dos::kFileNotFound) {
    WriteLine("Source file not found.");
  } else {
    WriteText("IOErr of ");
    WriteNumber(IOErr);
    WriteLine(" while opening source.");
  }
  EndRun(kExitSourceNotOpened);
}

}  // namespace

void RunTalypack() {
  ClaimMemory();
  dos::System().SetBreakHandler(EndOnBreak);

  ShowBanner();
  ClearScanFlags();
  ParseCommandLine();

  PathParts source = SplitPath(SourceName);
  ZipName = source.Name;
  if (source.Ext.Empty()) SourceName = TextConcat({source.Dir, source.Name, ".PAS"});
  EchoSettings();

  EmptyFileList();
  WriteText("PROCESSING: ");
  WriteText(SourceName);
  IOErr = OpenForReading(SourceFile, SourceName);
  if (IOErr != dos::kOk) EndWithoutSource();
  TotalLines = 0;
  while (!AtEndOfText(SourceFile)) {
    ReadTextLine(SourceFile, LineBuf);
    ScanLine(LineBuf);
  }
  CloseTextFile(SourceFile);
  EndLine();

  ScanListedFiles();
  WriteText("Total Lines read=");
  WriteNumber(TotalLines);
  EndLine();

  if (!fLog) {
    // The list must never take the place of a file it names.
    IOErr = ListFileIsCollected("TALYPACK.DAT") ? dos::kAccessDenied
                                                : CreateForWriting(ListFile, "TALYPACK.DAT");
    if (IOErr != dos::kOk) Fail(kFailIOErr);
  }
  EmitAllEntries();
  bool fArchiverSucceeded = true;
  if (!fLog) {
    IOErr = CloseTextFile(ListFile);
    if (IOErr != dos::kOk) Fail(kFailIOErr);
    fArchiverSucceeded = RunArchiver();
  }

  EndLine();
  ShowNotice();
  // An archiver that failed or was killed made no archive: say so in the code.
  EndRun(fArchiverSucceeded ? 0 : kExitArchiverFailed);
}

}  // namespace talypack
