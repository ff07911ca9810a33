// Sixteen bytes of text looked at together: comparing a block with a byte
// gives 0xFF in every place that holds the byte and 0 elsewhere, and the
// block's two words, read little-endian, hold the places in text order from
// their lowest byte up.
#pragma once

#include <bit>
#include <cstdint>
#include <cstring>

namespace talypack {

using Block = unsigned char __attribute__((vector_size(16)));
static_assert(std::endian::native == std::endian::little);

inline Block LoadBlock(const char* bytes) {
  Block block;
  std::memcpy(&block, bytes, sizeof block);
  return block;
}

inline std::uint64_t LowWord(Block block) {
  std::uint64_t word;
  std::memcpy(&word, &block, sizeof word);
  return word;
}

inline std::uint64_t HighWord(Block block) {
  std::uint64_t word;
  std::memcpy(&word, reinterpret_cast<const char*>(&block) + 8, sizeof word);
  return word;
}

}  // namespace talypack
