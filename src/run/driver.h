// The run from start-up to exit: banner, command line, settings, the scan of
// the main source file and of every listed file, the list file, the archiver,
// the closing notice.
#pragma once

#include "base/context.h"
#include "base/text_file.h"
#include "pack/list_writer.h"
#include "pack/memory.h"
#include "platform/dos.h"
#include "scan/file_list.h"
#include "scan/line_scanner.h"
#include "scan/traversal.h"

namespace talypack {

// Everything one run holds, from start-up to exit, over one machine.
struct Run {
  explicit Run(dos::Machine& machine) : context(machine), FileList(context), reader(machine) {}
  Run(const Run&) = delete;
  Run& operator=(const Run&) = delete;

  Context context;
  ScanState scan;
  talypack::FileList FileList;
  SourceReader reader;  // SourceFile and LineBuf: the main source file, then each listed file
  TextFile ListFile;    // TALYPACK.DAT in the current directory
  ListFileStep listFileStep;
  MemoryState memory;
};

// Runs the whole tool once, on the run's machine. Never returns.
[[noreturn]] void RunTalypack(Run& run);

}  // namespace talypack
