#include "scan/traversal.h"

#include "base/console.h"
#include "scan/recorded_scan.h"

namespace talypack {

dos::Error ScanFile(Context& context, ScanState& scan, SourceReader& reader, const ShortText& name,
                    NameSink& names) {
  dos::Error error = OpenForReading(context, reader.SourceFile, name);
  if (error != dos::kOk) return error;
  while (!AtEndOfText(context, reader.SourceFile)) {
    ScanLine(scan, ReadTextLineInPlace(context, reader.SourceFile, reader.LineBuf), names);
  }
  CloseTextFile(context, reader.SourceFile);
  return dos::kOk;
}

namespace {

// The file's scan as the machine made it ahead of the run, replayed, or
// else the file opened and scanned here. The scan of a file depends on
// nothing but its bytes and the four flags it starts with; a record is made
// from the flags clear, so it is replayed only where they are clear, and
// then hands the list the very names, count and flags that scanning the
// file here would: the run's result is the same with or without records,
// whichever files have one.
dos::Error ScanOrReplay(Context& context, ScanState& scan, SourceReader& reader,
                        const ShortText& name, FileList& list) {
  // Asked for every hinted file in turn, also where it cannot be used.
  bool fScanned = context.machine.TakeScanned(name, reader.record);
  if (fScanned && FlagsClear(scan) && OpensWhole(name)) {
    ReplayRecord(reader.record, scan, list);
    return dos::kOk;
  }
  return ScanFile(context, scan, reader, name, list);
}

void ScanNode(Context& context, ScanState& scan, SourceReader& reader, FileList& list,
              FileNode& node) {
  WriteText(context, "PROCESSING: ");
  WriteText(context, node.Name);
  context.IOErr = ScanOrReplay(context, scan, reader, node.Name, list);
  // An open that took the name whole found its entry: it needs no second
  // lookup.
  node.fOpened = context.IOErr == dos::kOk && OpensWhole(node.Name);
  if (context.IOErr == dos::kFileNotFound) {
    WriteText(context, " not found.");
  } else if (context.IOErr != dos::kOk) {
    WriteText(context, " IOErr=");
    WriteNumber(context, context.IOErr);
  }
  EndLine(context);
}

// Hints the files that the walk will scan, in its order, from the one behind
// the last hinted (or from the first) as far as the machine takes them.
void HintAhead(dos::Machine& machine, FileList& list, FileNode*& lastHinted) {
  for (FileNode* node = lastHinted != nullptr ? lastHinted->Next : list.Head; node != nullptr;
       node = node->Next) {
    if (!node->fExplicit && !machine.HintReadSoon(node->Name)) return;
    lastHinted = node;
  }
}

}  // namespace

void ScanListedFiles(Context& context, ScanState& scan, SourceReader& reader, FileList& list) {
  list.Current = list.Head;
  FileNode* lastHinted = nullptr;
  while (list.Current != nullptr) {
    HintAhead(context.machine, list, lastHinted);
    if (!list.Current->fExplicit) ScanNode(context, scan, reader, list, *list.Current);
    // Read only now: the scan may have appended behind this node; the
    // cursor stays on the last node.
    if (list.Current->Next == nullptr) break;
    list.Current = list.Current->Next;
  }
  // Every file is scanned: what the machine holds for the scan ahead goes.
  context.machine.ScanAheadWith(nullptr);
}

}  // namespace talypack
