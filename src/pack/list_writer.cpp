#include "pack/list_writer.h"

#include "base/console.h"
#include "base/console_texts.h"
#include "pack/directory_search.h"

namespace talypack {

namespace {

// Writes the name as one line of the list file; a failure ends the run with
// Fail(kFailIOErr), IOErr holding the error.
void WriteListLine(Context& context, TextFile& listFile, const ShortText& name) {
  context.IOErr = WriteTextLine(context, listFile, name);
  if (context.IOErr != dos::kOk) Fail(context, kFailIOErr);
}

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

// Tests one name and its ".TPU" companion (the name part of the entry, in
// the current directory) and emits the present ones, entry first. An entry
// known to exist (the scan opened it) is not looked up again.
void EmitEntry(Context& context, TextFile& listFile, const ShortText& name, bool fExplicit,
               bool fKnownToExist) {
  ShortText entry = name;
  ShortText companion;
  PathParts parts = SplitPath(name);
  if (!fExplicit && TextEqual(parts.Ext, ShortText(".PAS")) && context.settings.fTPU) {
    companion = TextConcat({parts.Name, ".TPU"});
  }
  if (!fKnownToExist && !EntryExists(context.machine, entry)) {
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

}  // namespace

void EmitAllEntries(Context& context, FileList& list, TextFile& listFile) {
  // The main source was opened, or the run would have ended.
  const ShortText& source = context.settings.SourceName;
  EmitEntry(context, listFile, source, false, OpensWhole(source));
  if (list.Head == nullptr) return;
  for (list.Current = list.Head; list.Current != nullptr; list.Current = list.Current->Next) {
    const FileNode& node = *list.Current;
    EmitEntry(context, listFile, node.Name, node.fExplicit, node.fOpened);
  }
}

namespace {

// The entry or the compiled unit that may go with it (whether it goes or
// not: asking once too often costs a lookup, never a file).
bool EntryIsFile(dos::Machine& machine, const ShortText& name, const ShortText& listName) {
  return machine.IsSameFile(listName, name) ||
         machine.IsSameFile(listName, TextConcat({SplitPath(name).Name, ".TPU"}));
}

}  // namespace

namespace {

void EraseListStep(Context& context, void* data) {
  ListFileStep& step = *static_cast<ListFileStep*>(data);
  context.ExitProc = step.SavedExitStep;
  if (!context.fCutShort) return;
  // Closed first, as only a closed file is erased; what it still writes
  // out goes with it.
  if (step.file->mode != TextFile::Mode::kClosed) CloseTextFile(context, *step.file);
  EraseFile(context, *step.file);
}

}  // namespace

void EraseListIfCutShort(Context& context, ListFileStep& step, TextFile& listFile) {
  step.file = &listFile;
  step.SavedExitStep = context.ExitProc;
  context.ExitProc = ExitStep{EraseListStep, &step};
}

void HandOverListFile(Context& context, ListFileStep& step) {
  context.ExitProc = step.SavedExitStep;
}

bool ListFileIsCollected(Context& context, const FileList& list, const ShortText& listName) {
  dos::Machine& machine = context.machine;
  // Nothing can be the list file while there is no file of its name.
  if (!EntryExists(machine, listName)) return false;
  if (EntryIsFile(machine, context.settings.SourceName, listName)) return true;
  for (const FileNode* node = list.Head; node != nullptr; node = node->Next) {
    if (EntryIsFile(machine, node->Name, listName)) return true;
  }
  return false;
}

}  // namespace talypack
