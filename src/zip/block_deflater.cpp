#include "zip/block_deflater.h"

namespace talyzip {

std::size_t DeflatedBound(std::size_t size) {
  // zlib's own bound for raw deflate with default settings, plus the empty
  // stored block of a sync flush and the final block's few bits.
  return size + (size >> 12) + (size >> 14) + (size >> 25) + 7 + 16;
}

BlockDeflater::BlockDeflater(int level) {
  ready_ = deflateInit2(&stream_, level, Z_DEFLATED, -MAX_WBITS, 9, Z_DEFAULT_STRATEGY) == Z_OK;
}

BlockDeflater::~BlockDeflater() {
  if (ready_) deflateEnd(&stream_);
}

bool BlockDeflater::Compress(std::span<const unsigned char> dictionary,
                             std::span<const unsigned char> data, bool last,
                             std::vector<unsigned char>& out) {
  if (!ready_ || deflateReset(&stream_) != Z_OK) return false;
  if (!dictionary.empty() && deflateSetDictionary(&stream_, dictionary.data(),
                                                  static_cast<uInt>(dictionary.size())) != Z_OK) {
    return false;
  }
  out.resize(DeflatedBound(data.size()));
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
