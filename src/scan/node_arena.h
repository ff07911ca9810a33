// The memory of the dependency list: blocks obtained from the machine and
// handed out piece by piece. Nothing is given back one piece at a time; the
// whole arena goes back at once, before the archiver starts.
#pragma once

#include <cstddef>

namespace talypack {

// Memory for bytes, aligned for any list structure, or nullptr when the
// machine has no block left to give.
void* ArenaAllocate(std::size_t bytes);

// Gives every block back to the machine. Memory handed out before is gone.
void ArenaRelease();

// The bytes held in blocks now.
std::size_t ArenaBytes();

}  // namespace talypack
