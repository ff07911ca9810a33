// Raw deflate (no zlib header, as ZIP entries hold it) of one block of a
// file at a time. A file's blocks are compressed independently, each primed
// with the 32 KiB before it, and joined they form one deflate stream: every
// block but the last ends on a byte boundary with an empty stored block
// (a sync flush), the last one with the final block. That is zlib's work;
// a file of one block, compressed whole, is libdeflate's, which makes it
// smaller in less time but can neither be primed nor end a block open.
#pragma once

#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <span>
#include <vector>

namespace talyzip {

// The most of the data before a block that deflate can refer back to.
inline constexpr std::size_t kDictionarySize = 32 * 1024;

// What one worker's deflaters and stack take: libdeflate's state 0.65 MiB
// at the levels used, zlib's about 0.4 MiB, the stack 0.25 MiB.
inline constexpr std::uint64_t kDeflaterBytes = 3ull << 19;

class BlockDeflater {
 public:
  explicit BlockDeflater(int level);
  ~BlockDeflater();
  BlockDeflater(const BlockDeflater&) = delete;
  BlockDeflater& operator=(const BlockDeflater&) = delete;

  // The compressed block; false when the compressor fails (out of memory).
  bool Compress(std::span<const unsigned char> dictionary, std::span<const unsigned char> data,
                bool last, std::vector<unsigned char>& out);

  // The largest a block of the size may grow to, sync flush included: the
  // larger of the compressors' own bounds for these settings.
  std::size_t Bound(std::size_t size) const;

 private:
  z_stream stream_{};
  bool ready_ = false;
  // Made at the first whole file; without it (out of memory) zlib
  // compresses whole files too.
  libdeflate_compressor* Whole();
  int level_;
  bool fWholeTried_ = false;
  libdeflate_compressor* whole_ = nullptr;
};

}  // namespace talyzip
