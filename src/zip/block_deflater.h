// Raw deflate (no zlib header, as ZIP entries hold it) of one block of a
// file at a time. A file's blocks are compressed independently, each primed
// with the 32 KiB before it, and joined they form one deflate stream: every
// block but the last ends on a byte boundary with an empty stored block
// (a sync flush), the last one with the final block.
#pragma once

#include <zlib.h>

#include <span>
#include <vector>

namespace talyzip {

// The most of the data before a block that deflate can refer back to.
inline constexpr std::size_t kDictionarySize = 32 * 1024;

class BlockDeflater {
 public:
  explicit BlockDeflater(int level);
  ~BlockDeflater();
  BlockDeflater(const BlockDeflater&) = delete;
  BlockDeflater& operator=(const BlockDeflater&) = delete;

  // The compressed block; false when zlib fails (out of memory).
  bool Compress(std::span<const unsigned char> dictionary, std::span<const unsigned char> data,
                bool last, std::vector<unsigned char>& out);

  // The largest a block of the size may grow to, sync flush included: zlib's
  // own bound for this stream's settings.
  std::size_t Bound(std::size_t size) const;

 private:
  z_stream stream_{};
  bool ready_ = false;
};

}  // namespace talyzip
