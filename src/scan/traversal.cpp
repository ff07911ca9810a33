#include "scan/traversal.h"

#include "base/console.h"
#include "scan/unit_folders.h"

namespace talypack {

namespace {

void ScanOpenFile(Context& context, ScanState& scan, SourceReader& reader, NameSink& names) {
  while (!AtEndOfText(context, reader.SourceFile)) {
    ScanLine(scan, ReadTextLineInPlace(context, reader.SourceFile, reader.LineBuf), names);
  }
  CloseTextFile(context, reader.SourceFile);
}

// Opens the node's file where it is named, else in the first unit folder
// that holds it, which becomes the node's path. The error is the open's
// where it is named when no folder holds it.
dos::Error OpenInFolders(Context& context, TextFile& file, FileList& list, FileNode& node) {
  dos::Error error = OpenForReading(context, file, node.Name);
  if (!NotFoundWhereNamed(error)) return error;
  ShortText path;
  for (const std::string& folder : context.UnitFolders) {
    if (!NameInFolder(folder, node.Name, path)) continue;
    if (OpenForReading(context, file, path) == dos::kOk) {
      node.Found = list.KeepPath(path);
      return dos::kOk;
    }
  }
  return error;
}

}  // namespace

void StartScanAhead(Context& context, SourceReader& reader) {
  reader.ahead.Start(context.UnitFolders);
}

dos::Error ScanFile(Context& context, ScanState& scan, SourceReader& reader, const ShortText& name,
                    NameSink& names) {
  dos::Error error = OpenForReading(context, reader.SourceFile, name);
  if (error != dos::kOk) return error;
  ScanOpenFile(context, scan, reader, names);
  return dos::kOk;
}

namespace {

// The file's scan as a worker made it ahead of the run, replayed, or else
// the file opened and scanned here. The scan of a file depends on nothing
// but its bytes and the four flags it starts with; a record is made from
// the flags clear, so it is replayed only where they are clear, and then
// hands the list the very names, count and flags that scanning the file
// here would: the run's result is the same with or without records,
// whichever files have one. A record of a file found in a unit folder
// gives the node that path, as the run's own search in the folders would.
//
// Yes when the file was scanned ahead and its record may be replayed here;
// the record is then in the reader.
bool RecordToReplay(Context& context, const ScanState& scan, SourceReader& reader, FileNode& node,
                    FileList& list) {
  // Asked for every hinted file in turn, also where it cannot be used.
  bool fScanned = TakeScanned(context, reader.ahead, node.Name.View(), reader.record);
  if (const ScanRecord* next = reader.ahead.ScannedNext()) PrefetchPlaces(*next, list);
  if (!fScanned || !FlagsClear(scan) || !OpensWhole(node.Name)) return false;
  if (reader.record.folder == ScanRecord::kWhereNamed) return true;
  ShortText path;
  NameInFolder(context.UnitFolders[static_cast<std::size_t>(reader.record.folder)], node.Name,
               path);
  node.Found = list.KeepPath(path);
  return true;
}

void ScanNode(Context& context, ScanState& scan, SourceReader& reader, FileList& list,
              FileNode& node) {
  WriteText(context, "PROCESSING: ");
  if (context.UnitFolders.empty()) {
    WriteText(context, node.Name);
    if (RecordToReplay(context, scan, reader, node, list)) {
      ReplayRecord(reader.record, scan, list);
      context.IOErr = dos::kOk;
    } else {
      context.IOErr = ScanFile(context, scan, reader, node.Name, list);
    }
  } else if (RecordToReplay(context, scan, reader, node, list)) {
    WriteText(context, PathOf(node));
    ReplayRecord(reader.record, scan, list);
    context.IOErr = dos::kOk;
  } else {
    context.IOErr = OpenInFolders(context, reader.SourceFile, list, node);
    WriteText(context, PathOf(node));
    if (context.IOErr == dos::kOk) ScanOpenFile(context, scan, reader, list);
  }
  // An open that took the name whole found its entry: it needs no second
  // lookup.
  node.fOpened = context.IOErr == dos::kOk && OpensWhole(PathOf(node));
  if (context.IOErr == dos::kFileNotFound) {
    WriteText(context, " not found.");
  } else if (context.IOErr != dos::kOk) {
    WriteText(context, " IOErr=");
    WriteNumber(context, context.IOErr);
  }
  EndLine(context);
}

// Hints the files that the walk will scan, in its order, from the one behind
// the last hinted (or from the first) as far as the window takes them.
void HintAhead(ScanAhead& ahead, FileList& list, FileNode*& lastHinted) {
  for (FileNode* node = lastHinted != nullptr ? lastHinted->Next : list.Head; node != nullptr;
       node = node->Next) {
    if (!node->fExplicit && !ahead.HintLater(node->Name.View())) break;
    lastHinted = node;
  }
  ahead.PublishHints();
}

}  // namespace

void ScanListedFiles(Context& context, ScanState& scan, SourceReader& reader, FileList& list) {
  list.Current = list.Head;
  FileNode* lastHinted = nullptr;
  while (list.Current != nullptr) {
    HintAhead(reader.ahead, list, lastHinted);
    if (!list.Current->fExplicit) ScanNode(context, scan, reader, list, *list.Current);
    // Read only now: the scan may have appended behind this node; the
    // cursor stays on the last node.
    if (list.Current->Next == nullptr) break;
    list.Current = list.Current->Next;
  }
  // Every file is scanned: the workers and their memory go.
  reader.ahead.Stop();
}

}  // namespace talypack
