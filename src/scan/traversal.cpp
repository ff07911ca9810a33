#include "scan/traversal.h"

#include "base/console.h"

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

void ScanNode(Context& context, ScanState& scan, SourceReader& reader, FileList& list,
              FileNode& node) {
  WriteText(context, "PROCESSING: ");
  WriteText(context, node.Name);
  context.IOErr = ScanFile(context, scan, reader, node.Name, list);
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

}  // namespace

void ScanListedFiles(Context& context, ScanState& scan, SourceReader& reader, FileList& list) {
  if (list.Head == nullptr) return;
  list.Current = list.Head;
  for (;;) {
    if (!list.Current->fExplicit) ScanNode(context, scan, reader, list, *list.Current);
    // Read only now: the scan may have appended behind this node.
    if (list.Current->Next == nullptr) return;
    list.Current = list.Current->Next;
  }
}

}  // namespace talypack
