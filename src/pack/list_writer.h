// The list file: the main source file and every listed file, each tested on
// disk with its compiled-unit companion, written one name per line to
// TALYPACK.DAT (or under /L only reported), every missing file reported.
#pragma once

#include "base/context.h"
#include "base/short_text.h"
#include "base/text_file.h"
#include "scan/file_list.h"

namespace talypack {

// Emits the main source file, then every node of the list in order. The
// list file must be open for writing unless fLog.
void EmitAllEntries(Context& context, FileList& list, TextFile& listFile);

// Yes when the list file of that name would be the main source, a listed
// file or a compiled unit that goes with one: creating it would empty a file
// the archive is to hold.
bool ListFileIsCollected(Context& context, const FileList& list, const ShortText& listName);

}  // namespace talypack
