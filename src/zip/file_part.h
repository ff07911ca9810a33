// Reading one part of a file, the one host call the packing pipeline makes.
#pragma once

#include <cstdint>
#include <span>
#include <string>

namespace talyzip {

// Reads out.size() bytes of the file from offset on, fewer at its end (got
// says how many), which the first short read marks. False with the reason
// when the file cannot be opened or read.
bool ReadFilePart(const std::string& hostPath, std::uint64_t offset, std::span<unsigned char> out,
                  std::size_t& got, std::string& error);

}  // namespace talyzip
