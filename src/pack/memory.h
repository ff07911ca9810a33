// The run's memory: the dependency list may take all the memory the machine
// offers while sources are scanned, and goes back to the system before the
// archiver starts, so that the child has the room and the tool holds only its
// fixed part while the child runs.
#pragma once

#include <cstddef>

#include "base/context.h"
#include "scan/file_list.h"

namespace talypack {

// What the run saved of its memory at start-up, for its exit step.
struct MemoryState {
  // The exit step that was installed before RestoreHeap.
  ExitStep SavedExitStep;
  // The list whose memory RestoreHeap gives back.
  FileList* list = nullptr;
};

// Start-up, before anything else of the run: installs RestoreHeap, for the
// list, as the first exit step.
void ClaimMemory(Context& context, MemoryState& memory, FileList& list);

// Just before the child starts: every list node and the list's index go back
// to the system and the C heap is trimmed. No node is used afterwards.
void ReleaseForChild(Context& context, FileList& list);

// Exit step, at every ending (its data is the MemoryState): puts the exit
// chain back and empties the list.
void RestoreHeap(Context& context, void* memory);

}  // namespace talypack
