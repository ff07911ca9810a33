// The memory of the dependency list: blocks obtained from the machine and
// handed out piece by piece. Nothing is given back one piece at a time; the
// whole arena goes back at once, before the archiver starts.
#pragma once

#include <cstddef>

#include "platform/dos.h"

namespace talypack {

class NodeArena {
 public:
  explicit NodeArena(dos::Machine& machine) : machine_(machine) {}
  NodeArena(const NodeArena&) = delete;
  NodeArena& operator=(const NodeArena&) = delete;

  // Memory for bytes, aligned for any list structure, or nullptr when the
  // machine has no block left to give.
  void* Allocate(std::size_t bytes);

  // Gives every block back to the machine. Memory handed out before is gone.
  // The arena gives nothing back on its own: a run that ends without this
  // leaves its blocks to the end of the process.
  void Release();

 private:
  static constexpr std::size_t kFirstBlockBytes = 64 * 1024;
  // Blocks double up to this size: few enough calls for a large list, and
  // little left unused in the last block of a small one.
  static constexpr std::size_t kLargestBlockBytes = 1024 * 1024;

  struct BlockHeader {
    BlockHeader* previous;
    std::size_t bytes;  // the whole block, this header included
  };

  bool TakeNewBlock(std::size_t needed);

  dos::Machine& machine_;
  BlockHeader* lastBlock_ = nullptr;
  std::size_t usedInLast_ = 0;  // bytes of the last block handed out, header included
  std::size_t nextBlockBytes_ = kFirstBlockBytes;
};

}  // namespace talypack
