/*
 * Hands out memory by moving an offset through the newest block; when a piece does not fit, the
 * rest of that block stays unused and a new one is chained in front. Release follows the chain and
 * leaves the arena ready for use again.
 */
#include "scan/node_arena.h"

#include <algorithm>

namespace talypack {

namespace {

constexpr std::size_t kAlignment = alignof(std::max_align_t);

constexpr std::size_t RoundUp(std::size_t bytes) {
  return (bytes + kAlignment - 1) / kAlignment * kAlignment;
}

}  // namespace

bool NodeArena::TakeNewBlock(std::size_t needed) {
  constexpr std::size_t kHeaderBytes = RoundUp(sizeof(BlockHeader));
  // A request larger than the planned size gets a block of its own size.
  std::size_t bytes = std::max(nextBlockBytes_, kHeaderBytes + needed);
  void* memory = machine_.AllocateBlock(bytes);
  if (memory == nullptr) return false;
  auto* block = static_cast<BlockHeader*>(memory);
  block->previous = lastBlock_;
  block->bytes = bytes;
  lastBlock_ = block;
  usedInLast_ = kHeaderBytes;
  nextBlockBytes_ = std::min(nextBlockBytes_ * 2, kLargestBlockBytes);
  return true;
}

void* NodeArena::Allocate(std::size_t bytes) {
  std::size_t needed = RoundUp(std::max<std::size_t>(bytes, 1));
  if (lastBlock_ == nullptr || lastBlock_->bytes - usedInLast_ < needed) {
    if (!TakeNewBlock(needed)) return nullptr;
  }
  void* piece = reinterpret_cast<char*>(lastBlock_) + usedInLast_;
  usedInLast_ += needed;
  return piece;
}

void NodeArena::Release() {
  while (lastBlock_ != nullptr) {
    BlockHeader* block = lastBlock_;
    // The link lies inside the block, so it is read before the block is freed.
    lastBlock_ = block->previous;
    machine_.FreeBlock(block, block->bytes);
  }
  usedInLast_ = 0;
  nextBlockBytes_ = kFirstBlockBytes;
}

}  // namespace talypack
