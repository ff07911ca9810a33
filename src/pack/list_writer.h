// The list file: the main source file and every listed file, each tested on
// disk with its compiled-unit companion, written one name per line to
// TALYPACK.DAT (or under /L only reported), every missing file reported.
#pragma once

#include "base/context.h"
#include "base/short_text.h"
#include "base/text_file.h"
#include "scan/file_list.h"

namespace talypack {

// Emits the main source file, then every node of the list in order, each
// under its path, and marks the nodes that are not on disk. The list file
// must be open for writing unless fLog. Returns how many entries (the main
// source's among them) are not on disk.
int EmitAllEntries(Context& context, FileList& list, TextFile& listFile);

// Yes when the list file of that name would be the main source, a listed
// file or a compiled unit that goes with one: creating it would empty a file
// the archive is to hold.
bool ListFileIsCollected(Context& context, const FileList& list, const ShortText& listName);

// The list file's exit step, from its creation until the archiver starts: a
// run cut short then (a console that cannot be written, a break) erases the
// list, so that none is left that no archiver was given. An ending through
// Fail keeps it as far as it was written.
struct ListFileStep {
  ExitStep SavedExitStep;
  TextFile* file = nullptr;
};

// Right after the list file is created: installs the step.
void EraseListIfCutShort(Context& context, ListFileStep& step, TextFile& listFile);
// Just before the archiver starts, the list is the archiver's: takes the
// step out of the chain again (it is the last one installed).
void HandOverListFile(Context& context, ListFileStep& step);

}  // namespace talypack
