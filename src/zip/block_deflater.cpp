#include "zip/block_deflater.h"

#include <algorithm>
#include <cstdint>

namespace talyzip {

namespace {

// zlib's default, whose bound zlib makes tight: for any other memory level
// deflateBound allows a seventh more than the input. A file too large to be
// compressed ahead whole is judged by its first part against the most the
// rest could grow, so with that bound text that deflate halves is stored
// (AFileTooLargeForTheBudgetIsJudgedByItsFirstPart, at a budget of 2 MiB),
// and every block being compressed reserves a seventh more of the budget.
// What level 9 would gain is small: in 1 MiB blocks at level 9, 0.06 % of
// the 200 MiB of text of bench/talyzip_scale.sh, while on 117 MiB of C
// headers level 8 came out 0.02 % smaller; the speed is the same.
constexpr int kMemoryLevel = 8;

// What a sync flush adds to zlib's bound, which is for Z_FINISH: the last
// block left open (its end-of-block code is in zlib's bound) and an empty
// stored block, at most 3 bits, 7 of padding and 4 bytes.
constexpr std::size_t kSyncFlushBytes = 8;

}  // namespace

BlockDeflater::BlockDeflater(int level) : level_(level) {
  ready_ = deflateInit2(&stream_, level, Z_DEFLATED, -MAX_WBITS, kMemoryLevel,
                        Z_DEFAULT_STRATEGY) == Z_OK;
}

libdeflate_compressor* BlockDeflater::Whole() {
  // The same level as zlib's. libdeflate's near-optimal levels (10 to 12)
  // make the text of a source tree 1.5 % smaller than its level 9 for 3.5
  // to 5 times the time (10,000 generated units, bench/README.md), which
  // would make a whole job on every processor slower than its peers.
  if (!fWholeTried_) whole_ = libdeflate_alloc_compressor(level_);
  fWholeTried_ = true;
  return whole_;
}

libdeflate_compressor* BlockDeflater::Strong() {
  // At level 12 the text of bench/talyzip_scale.sh's 200 MiB file comes
  // out within 0.1 % of 7z's at -mx9, where zlib's level 9 leaves it 4 %
  // above; the near-optimal levels cost 3.5 to 5 times level 9's time,
  // spread over every processor on one large file.
  if (!fStrongTried_ && level_ == 9) {
    strong_ = libdeflate_alloc_compressor(12);
    fReaderReady_ = strong_ != nullptr && inflateInit2(&reader_, -MAX_WBITS) == Z_OK;
    if (!fReaderReady_) {
      libdeflate_free_compressor(strong_);
      strong_ = nullptr;
    }
  }
  fStrongTried_ = true;
  return strong_;
}

bool BlockDeflater::CompressStrong(std::span<const unsigned char> data, bool last,
                                   std::vector<unsigned char>& out) {
  out.resize(Bound(data.size()));
  const std::size_t size = libdeflate_deflate_compress(strong_, data.data(), data.size(),
                                                       out.data(), out.size() - kSyncFlushBytes);
  if (size == 0) return false;
  out.resize(size);
  if (!last) {
    // Inflated block by block (Z_BLOCK), inflate stops at each block
    // boundary (data_type 128): the next bit is the following block's
    // final bit; after the final block (64 as well), data_type's low bits
    // count the padding that ends the last byte.
    if (inflateReset(&reader_) != Z_OK) return false;
    reader_.next_in = out.data();
    reader_.avail_in = static_cast<uInt>(out.size());
    unsigned char scratch[64 * 1024];
    std::uint64_t lastHeaderBit = 0;
    int padding = -1;
    int status = Z_OK;
    while (status == Z_OK && padding < 0) {
      reader_.next_out = scratch;
      reader_.avail_out = sizeof scratch;
      status = inflate(&reader_, Z_BLOCK);
      if (status != Z_OK || (reader_.data_type & 128) == 0) continue;
      if ((reader_.data_type & 64) != 0) {
        padding = reader_.data_type & 7;
      } else {
        lastHeaderBit = std::uint64_t{reader_.total_in} * 8 - (reader_.data_type & 7);
      }
    }
    if (padding < 0 || reader_.avail_in != 0) return false;
    out[lastHeaderBit / 8] &= static_cast<unsigned char>(~(1u << (lastHeaderBit % 8)));
    // The padding after the last end-of-block code holds the stored
    // block's three header bits (all zero) when it has room for them.
    if (padding < 3) out.push_back(0);
    for (const unsigned char byte : {0x00, 0x00, 0xFF, 0xFF}) out.push_back(byte);
  }
  out.shrink_to_fit();
  return true;
}

std::size_t BlockDeflater::Bound(std::size_t size) const {
  // deflateBound only reads the stream's settings; on a stream that failed
  // to start it gives its largest bound. libdeflate's bound is the same
  // for every compressor when given none.
  const std::size_t zlibBound =
      deflateBound(const_cast<z_stream*>(&stream_), static_cast<uLong>(size)) + kSyncFlushBytes;
  return std::max(zlibBound, libdeflate_deflate_compress_bound(nullptr, size) + kSyncFlushBytes);
}

BlockDeflater::~BlockDeflater() {
  if (ready_) deflateEnd(&stream_);
  if (fReaderReady_) inflateEnd(&reader_);
  libdeflate_free_compressor(whole_);
  libdeflate_free_compressor(strong_);
}

bool BlockDeflater::Compress(std::span<const unsigned char> dictionary,
                             std::span<const unsigned char> data, bool last,
                             std::vector<unsigned char>& out) {
  if (last && dictionary.empty() && Whole() != nullptr) {
    out.resize(Bound(data.size()));
    const std::size_t size =
        libdeflate_deflate_compress(whole_, data.data(), data.size(), out.data(), out.size());
    if (size == 0) return false;  // cannot be within the bound
    out.resize(size);
    out.shrink_to_fit();
    return true;
  }
  if (Strong() != nullptr) return CompressStrong(data, last, out);
  if (!ready_ || deflateReset(&stream_) != Z_OK) return false;
  if (!dictionary.empty() && deflateSetDictionary(&stream_, dictionary.data(),
                                                  static_cast<uInt>(dictionary.size())) != Z_OK) {
    return false;
  }
  out.resize(Bound(data.size()));
  stream_.next_in = const_cast<unsigned char*>(data.data());
  stream_.avail_in = static_cast<uInt>(data.size());
  stream_.next_out = out.data();
  stream_.avail_out = static_cast<uInt>(out.size());
  const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
  int status = deflate(&stream_, flush);
  // The bound leaves room, so one call is enough; a sync flush that filled
  // the output exactly would need another.
  if (last ? status != Z_STREAM_END : (status != Z_OK || stream_.avail_out == 0)) return false;
  out.resize(stream_.total_out);
  out.shrink_to_fit();  // held until the writer takes it
  return true;
}

}  // namespace talyzip
