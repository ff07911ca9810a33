// Raw deflate (no zlib header, as ZIP entries hold it) of one block of a
// file at a time. A file's blocks are compressed independently, each primed
// with the 32 KiB before it, and joined they form one deflate stream: every
// block but the last ends on a byte boundary with an empty stored block
// (a sync flush), the last one with the final block. A file of one block,
// compressed whole, is libdeflate's, which makes it smaller in less time;
// at maximum compression the blocks of a larger file are too, at its
// near-optimal level. libdeflate can neither be primed nor end a block
// open: a block it compressed is read once to find where its last deflate
// block begins, whose final bit is cleared, and an empty stored block ends
// it on a byte boundary, as a sync flush would.
#pragma once

#include <libdeflate.h>
#include <zlib.h>

#include <cstdint>
#include <span>
#include <vector>

namespace talyzip {

// The most of the data before a block that deflate can refer back to.
inline constexpr std::size_t kDictionarySize = 32 * 1024;

// What one worker's deflaters, buffers and stack take: libdeflate's state
// 0.65 MiB at the levels used, zlib's about 0.4 MiB, the stack 0.25 MiB,
// the buffers it reads and deflates a small file in 0.13 MiB.
inline constexpr std::uint64_t kDeflaterBytes = 3ull << 19;
// What it takes with the near-optimal level for large files at maximum
// compression: that level's state is 8.6 MiB.
inline constexpr std::uint64_t kStrongDeflaterBytes = 10ull << 20;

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
  // libdeflate's near-optimal level for the blocks of a large file at
  // maximum compression, made at the first such block; null at any other
  // level or without the memory, and zlib compresses them.
  libdeflate_compressor* Strong();
  // The block compressed by Strong, made joinable unless last (see the
  // file's top).
  bool CompressStrong(std::span<const unsigned char> data, bool last,
                      std::vector<unsigned char>& out);
  int level_;
  bool fWholeTried_ = false;
  libdeflate_compressor* whole_ = nullptr;
  bool fStrongTried_ = false;
  libdeflate_compressor* strong_ = nullptr;
  z_stream reader_{};  // inflates a strong block to find where its blocks begin
  bool fReaderReady_ = false;
};

}  // namespace talyzip
