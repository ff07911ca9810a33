// The run's memory: the dependency list may take all the memory the machine
// offers while sources are scanned, and goes back to the system before the
// archiver starts, so that the child has the room and the tool holds only its
// fixed part while the child runs.
#pragma once

#include <cstddef>

#include "run/exit_path.h"

namespace talypack {

// The exit step that was installed before RestoreHeap.
extern ExitStep SavedExitStep;
// The bytes the machine held in blocks for the run at start-up.
extern std::size_t SavedBlockSize;

// Start-up, before anything else of the run: records the block size and
// installs RestoreHeap as the first exit step.
void ClaimMemory();

// Just before the child starts: every list node and the list's index go back
// to the system and the C heap is trimmed. No node is used afterwards.
void ReleaseForChild();

// Exit step, at every ending: puts the exit chain back and empties the list.
void RestoreHeap();

}  // namespace talypack
