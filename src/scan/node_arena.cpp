#include "scan/node_arena.h"

#include <algorithm>

#include "platform/dos.h"

namespace talypack {

namespace {

constexpr std::size_t kAlignment = alignof(std::max_align_t);
constexpr std::size_t kFirstBlockBytes = 64 * 1024;
// Blocks double up to this size: few enough calls for a large list, and
// little left unused in the last block of a small one.
constexpr std::size_t kLargestBlockBytes = 1024 * 1024;

struct BlockHeader {
  BlockHeader* previous;
  std::size_t bytes;  // the whole block, this header included
};

constexpr std::size_t RoundUp(std::size_t bytes) {
  return (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

constexpr std::size_t kHeaderBytes = RoundUp(sizeof(BlockHeader));

BlockHeader* lastBlock = nullptr;
std::size_t usedInLast = 0;  // bytes of the last block handed out, header included
std::size_t nextBlockBytes = kFirstBlockBytes;
std::size_t heldBytes = 0;

bool TakeNewBlock(std::size_t needed) {
  std::size_t bytes = std::max(nextBlockBytes, kHeaderBytes + needed);
  void* memory = dos::System().AllocateBlock(bytes);
  if (memory == nullptr) return false;
  auto* block = static_cast<BlockHeader*>(memory);
  block->previous = lastBlock;
  block->bytes = bytes;
  lastBlock = block;
  usedInLast = kHeaderBytes;
  heldBytes += bytes;
  nextBlockBytes = std::min(nextBlockBytes * 2, kLargestBlockBytes);
  return true;
}

}  // namespace

void* ArenaAllocate(std::size_t bytes) {
  std::size_t needed = RoundUp(std::max<std::size_t>(bytes, 1));
  if (lastBlock == nullptr || lastBlock->bytes - usedInLast < needed) {
    if (!TakeNewBlock(needed)) return nullptr;
  }
  void* piece = reinterpret_cast<char*>(lastBlock) + usedInLast;
  usedInLast += needed;
  return piece;
}

void ArenaRelease() {
  while (lastBlock != nullptr) {
    BlockHeader* block = lastBlock;
    lastBlock = block->previous;
    dos::System().FreeBlock(block, block->bytes);
  }
  usedInLast = 0;
  nextBlockBytes = kFirstBlockBytes;
  heldBytes = 0;
}

std::size_t ArenaBytes() { return heldBytes; }

}  // namespace talypack
