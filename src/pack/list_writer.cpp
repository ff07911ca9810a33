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
// the companion's directory) and emits the present ones, entry first. An
// entry known to exist (the scan opened it) is not looked up again. Returns
// no when the entry is not on disk.
bool EmitEntry(Context& context, TextFile& listFile, const ShortText& name, bool fExplicit,
               bool fKnownToExist, std::string_view companionDir) {
  // Most entries are files the scan opened, with no compiled unit asked for.
  if (fKnownToExist && (fExplicit || !context.settings.fTPU)) {
    Emit(context, listFile, name);
    return true;
  }
  ShortText entry = name;
  ShortText companion;
  PathParts parts = SplitPath(name);
  if (!fExplicit && TextEqual(parts.Ext, ShortText(".PAS")) && context.settings.fTPU) {
    companion = TextConcat({companionDir, parts.Name, ".TPU"});
  }
  bool fFound = fKnownToExist || EntryExists(context.machine, entry);
  if (!fFound) {
    ReportMissing(context, entry);
    entry = "";
    // A missing file is stood in for by its compiled unit, when there is one.
    companion = TextConcat({companionDir, parts.Name, ".TPU"});
  }
  if (!companion.Empty() && !EntryExists(context.machine, companion)) {
    ReportMissing(context, companion);
    companion = "";
  }
  if (!entry.Empty()) Emit(context, listFile, entry);
  if (!companion.Empty()) Emit(context, listFile, companion);
  return fFound;
}

// The compiled unit of a file found in a unit folder lies beside it, in the
// whole of the folder's path; any other's in the current directory.
std::string_view CompanionDirOf(const FileNode& node) {
  if (node.Found == nullptr) return {};
  std::string_view path = node.Found->View();
  std::size_t separator = path.find_last_of("\\:");
  return path.substr(0, separator == std::string_view::npos ? 0 : separator + 1);
}

}  // namespace

int EmitAllEntries(Context& context, FileList& list, TextFile& listFile) {
  // The main source was opened, or the run would have ended.
  const ShortText& source = context.settings.SourceName;
  int missing = EmitEntry(context, listFile, source, false, OpensWhole(source), {}) ? 0 : 1;
  if (list.Head == nullptr) return missing;
  for (list.Current = list.Head; list.Current != nullptr; list.Current = list.Current->Next) {
    FileNode& node = *list.Current;
    node.fMissing = !EmitEntry(context, listFile, PathOf(node), node.fExplicit, node.fOpened,
                               CompanionDirOf(node));
    if (node.fMissing) ++missing;
  }
  return missing;
}

namespace {

// The entry or the compiled unit that may go with it (whether it goes or
// not: asking once too often costs a lookup, never a file).
bool EntryIsFile(dos::Machine& machine, const ShortText& name, std::string_view companionDir,
                 const ShortText& listName) {
  return machine.IsSameFile(listName, name) ||
         machine.IsSameFile(listName, TextConcat({companionDir, SplitPath(name).Name, ".TPU"}));
}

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
  if (EntryIsFile(machine, context.settings.SourceName, {}, listName)) return true;
  for (const FileNode* node = list.Head; node != nullptr; node = node->Next) {
    if (EntryIsFile(machine, PathOf(*node), CompanionDirOf(*node), listName)) return true;
  }
  return false;
}

}  // namespace talypack
