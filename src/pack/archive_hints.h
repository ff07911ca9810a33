// The hints about the archive itself: how -p lays out the folders of
// TALYPACK_DIRS, and what the archiver keeps of an archive of the same name
// that was there before the run.
#pragma once

#include <optional>
#include <string>

#include "base/context.h"
#include "pack/listed_names.h"
#include "scan/file_list.h"

namespace talypack {

// With -p among the archiver's parameters and files found through the
// folders: how the archive stores those folders and the compiler switches
// that build the unpacked tree.
std::optional<std::string> MakePathLayoutHint(const Context& context, const FileList& list);

// Unless only logging: when the archive the run writes exists and holds
// entries the list does not name, how many the archiver keeps.
std::optional<std::string> MakeKeptEntriesHint(Context& context, ListedNames& listed);

}  // namespace talypack
