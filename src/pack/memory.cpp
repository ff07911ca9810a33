#include "pack/memory.h"

#include "platform/dos.h"
#include "scan/file_list.h"

namespace talypack {

ExitStep SavedExitStep = nullptr;
std::size_t SavedBlockSize = 0;

void ClaimMemory() {
  SavedExitStep = ExitProc;
  ExitProc = RestoreHeap;
  // The list asks the machine for blocks as it grows: nothing to reserve
  // ahead, only the starting point to come back to.
  SavedBlockSize = dos::System().BlockBytes();
}

void ReleaseForChild() {
  ReleaseFileList();
  // Freed blocks may sit in the C heap's free lists: hand them back too, or
  // they would still count as the tool's while the child runs.
  dos::System().TrimHeap();
}

void RestoreHeap() {
  ExitProc = SavedExitStep;
  ReleaseFileList();
}

}  // namespace talypack
