#include "pack/list_writer.h"

#include "base/console.h"
#include "base/console_texts.h"
#include "pack/directory_search.h"

namespace talypack {

namespace {

void ReportMissing(Context& context, const ShortText& name) {
  WriteText(context, name);
  WriteLine(context, " not found.");
}

void Emit(Context& context, TextFile& listFile, const ShortText& name) {
  if (context.settings.fLog) {
    WriteText(context, "LOG: ADDING: ");
  } else {
    WriteListLine(context, listFile, name);
    WriteText(context, "ADDING: ");
  }
  WriteLine(context, name);
}

}  // namespace

void WriteListLine(Context& context, TextFile& listFile, const ShortText& name) {
  context.IOErr = WriteTextLine(context, listFile, name);
  if (context.IOErr != dos::kOk) Fail(context, kFailIOErr);
}

void EmitEntry(Context& context, TextFile& listFile, ShortText name, bool fExplicit) {
  ShortText entry = name;
  ShortText companion;
  PathParts parts = SplitPath(name);
  if (!fExplicit && TextEqual(parts.Ext, ShortText(".PAS")) && context.settings.fTPU) {
    companion = TextConcat({parts.Name, ".TPU"});
  }
  if (!EntryExists(context.machine, entry)) {
    ReportMissing(context, entry);
    entry = "";
    // A missing file is stood in for by its compiled unit, when there is one.
    companion = TextConcat({parts.Name, ".TPU"});
  }
  if (!companion.Empty() && !EntryExists(context.machine, companion)) {
    ReportMissing(context, companion);
    companion = "";
  }
  if (!entry.Empty()) Emit(context, listFile, entry);
  if (!companion.Empty()) Emit(context, listFile, companion);
}

void EmitAllEntries(Context& context, FileList& list, TextFile& listFile) {
  EmitEntry(context, listFile, context.settings.SourceName, false);
  if (list.Head == nullptr) return;
  for (list.Current = list.Head; list.Current != nullptr; list.Current = list.Current->Next) {
    EmitEntry(context, listFile, list.Current->Name, list.Current->fExplicit);
  }
}

}  // namespace talypack
