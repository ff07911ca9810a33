#include "pack/list_writer.h"

#include "pack/directory_search.h"
#include "platform/dos.h"
#include "run/command_line.h"
#include "run/console.h"
#include "run/console_texts.h"
#include "run/driver.h"
#include "run/text_file.h"
#include "scan/file_list.h"

namespace talypack {

namespace {

void ReportMissing(const ShortText& name) {
  WriteText(name);
  WriteLine(" not found.");
}

void Emit(const ShortText& name) {
  if (fLog) {
    WriteText("LOG: ADDING: ");
  } else {
    WriteListLine(name);
    WriteText("ADDING: ");
  }
  WriteLine(name);
}

}  // namespace

void WriteListLine(const ShortText& name) {
  IOErr = WriteTextLine(ListFile, name);
  if (IOErr != dos::kOk) Fail(kFailIOErr);
}

void EmitEntry(ShortText name, bool fExplicit) {
  ShortText entry = name;
  ShortText companion;
  PathParts parts = SplitPath(name);
  if (!fExplicit && TextEqual(parts.Ext, ShortText(".PAS")) && fTPU) {
    companion = TextConcat({parts.Name, ".TPU"});
  }
  if (!EntryExists(entry)) {
    ReportMissing(entry);
    entry = "";
    // A missing file is stood in for by its compiled unit, when there is one.
    companion = TextConcat({parts.Name, ".TPU"});
  }
  if (!companion.Empty() && !EntryExists(companion)) {
    ReportMissing(companion);
    companion = "";
  }
  if (!entry.Empty()) Emit(entry);
  if (!companion.Empty()) Emit(companion);
}

void EmitAllEntries() {
  EmitEntry(SourceName, false);
  if (FileList.Head == nullptr) return;
  for (FileList.Current = FileList.Head; FileList.Current != nullptr;
       FileList.Current = FileList.Current->Next) {
    EmitEntry(FileList.Current->Name, FileList.Current->fExplicit);
  }
}

namespace {

// The entry or the compiled unit that may go with it (whether it goes or
// not: asking once too often costs a lookup, never a file).
bool EntryIsFile(const ShortText& name, const ShortText& listName) {
  dos::Machine& machine = dos::System();
  return machine.IsSameFile(listName, name) ||
         machine.IsSameFile(listName, TextConcat({SplitPath(name).Name, ".TPU"}));
}

}  // namespace

bool ListFileIsCollected(const ShortText& listName) {
  // Nothing can be the list file while there is no file of its name.
  if (!EntryExists(listName)) return false;
  if (EntryIsFile(SourceName, listName)) return true;
  for (const FileNode* node = FileList.Head; node != nullptr; node = node->Next) {
    if (EntryIsFile(node->Name, listName)) return true;
  }
  return false;
}

}  // namespace talypack
