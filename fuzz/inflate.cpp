// The PNG reader's inflater against zlib on the same raw stream: whenever
// zlib fills the output without an error, ours fills it with the same bytes,
// and ours never reports a full output zlib could not make. The first two
// bytes choose the output's size (1 to 65536), the rest is the stream.
#include <zlib.h>

#include <vector>

#include "fuzz_input.h"
#include "png/inflate.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::size_t out_size = (std::size_t{data[0]} | (std::size_t{data[1]} << 8)) + 1;
  const std::uint8_t* in = data + 2;
  const std::size_t in_size = size - 2;

  std::vector<std::uint8_t> ours(out_size), theirs(out_size);
  png::InflateTables tables;
  const png::InflateEnd end = png::inflate_raw(in, in_size, ours.data(), out_size, tables);

  z_stream z{};
  if (inflateInit2(&z, -MAX_WBITS) != Z_OK) return 0;
  z.next_in = const_cast<Bytef*>(in);
  z.avail_in = static_cast<uInt>(in_size);
  z.next_out = theirs.data();
  z.avail_out = static_cast<uInt>(out_size);
  const int ret = inflate(&z, Z_NO_FLUSH);
  const bool zlib_full = z.avail_out == 0;
  inflateEnd(&z);

  // zlib goes on reading the next code after the output is full and may fail there.
  if (zlib_full && ret != Z_DATA_ERROR)
    fuzz::require(end == png::InflateEnd::full, "what zlib inflates fills our output");
  if (end == png::InflateEnd::full) {
    fuzz::require(zlib_full, "a full output only where zlib fills it");
    fuzz::require(ours == theirs, "the same bytes as zlib");
  }
  // Again with the tables of this stream left behind: they must not leak into the next one.
  std::vector<std::uint8_t> again(out_size);
  fuzz::require(png::inflate_raw(in, in_size, again.data(), out_size, tables) == end, "the same end twice");
  if (end == png::InflateEnd::full) fuzz::require(again == ours, "the same bytes twice");
  return 0;
}
