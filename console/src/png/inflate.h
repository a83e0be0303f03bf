#pragma once
// Raw DEFLATE into one buffer that holds the whole output: with every earlier
// byte at hand there is no window to keep, and the bit reader, the tables and
// the copies can take the fast forms zlib's incremental design rules out.
// Free of system headers.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vv::png {

enum class InflateEnd {
  full,       // `out` filled; what follows in the stream is not looked at
  truncated,  // the input or the stream ended before `out` was full
  damaged,    // not a valid stream
};

// Decoding tables, kept between calls so a stream of pictures allocates them once.
struct InflateTables {
  std::vector<std::uint32_t> lengths, distances, code_lengths;
  bool fixed = false;  // `lengths` and `distances` hold the fixed code
};

// Inflates the raw stream `in` (no zlib header) until `out` is full.
InflateEnd inflate_raw(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out, std::size_t out_size,
                       InflateTables& tables);

}  // namespace vv::png
