// Pictures of the live screen: the PNG reader over any bytes, with the limits
// kept (a refused size never grows the buffer) and the buffer exactly the size
// it reports. Each input goes in twice: as it is, and with every chunk's CRC
// made right, so mutations get past the CRC check into the rows.
#include <zlib.h>

#include <string>
#include <vector>

#include "fuzz_input.h"
#include "png/png_reader.h"

using namespace vv;

namespace {

void check(std::string_view bytes) {
  const png::Limits limits{512, 512 * 384};
  std::vector<std::uint8_t> pixels;
  auto decoded = png::decode(bytes, limits, pixels);
  if (decoded && decoded->done) {
    fuzz::require(decoded->width >= 1 && decoded->width <= limits.max_side, "width within the limit");
    fuzz::require(decoded->height >= 1 && decoded->height <= limits.max_side, "height within the limit");
    fuzz::require(std::uint64_t{decoded->width} * decoded->height <= limits.max_pixels, "pixels within the limit");
    fuzz::require(pixels.size() == std::size_t{decoded->width} * decoded->height * 4, "buffer of the size reported");
    for (std::size_t i = 3; i < pixels.size(); i += 4) fuzz::require(pixels[i] == 0, "fourth byte 0");
  } else if (decoded) {
    fuzz::require(pixels.empty(), "a picture left to the system decoder leaves the buffer alone");
  }
  fuzz::require(pixels.size() <= std::size_t{limits.max_pixels} * 4, "no buffer beyond the limit");
}

std::string with_right_crcs(std::string_view in) {
  std::string out(in);
  auto* p = reinterpret_cast<unsigned char*>(out.data());
  for (std::size_t pos = 8; pos + 12 <= out.size();) {
    const std::size_t size = (std::size_t{p[pos]} << 24) | (p[pos + 1] << 16) | (p[pos + 2] << 8) | p[pos + 3];
    if (size > out.size() - pos - 12) break;
    const uLong crc = crc32(0L, p + pos + 4, static_cast<uInt>(size + 4));
    for (int i = 0; i < 4; ++i) p[pos + 8 + size + i] = static_cast<unsigned char>(crc >> (24 - 8 * i));
    pos += size + 12;
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes = fuzz::as_text(data, size);
  check(bytes);
  check(with_right_crcs(bytes));
  return 0;
}
