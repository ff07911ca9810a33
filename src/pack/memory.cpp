#include "pack/memory.h"

namespace talypack {

void ClaimMemory(Context& context, MemoryState& memory, FileList& list) {
  memory.list = &list;
  memory.SavedExitStep = context.ExitProc;
  // The list asks the machine for blocks as it grows: nothing to reserve
  // ahead.
  context.ExitProc = ExitStep{RestoreHeap, &memory};
}

void ReleaseForChild(Context& context, FileList& list) {
  list.Release();
  // Freed blocks may sit in the C heap's free lists: hand them back too, or
  // they would still count as the tool's while the child runs.
  context.machine.TrimHeap();
}

void RestoreHeap(Context& context, void* memory) {
  MemoryState& saved = *static_cast<MemoryState*>(memory);
  context.ExitProc = saved.SavedExitStep;
  saved.list->Release();
}

}  // namespace talypack
