// Clipboard formats another program put there: UTF-16 text, bitmaps made into
// BMP files, file drop lists; and the bitmap we write from a pixel buffer.
#include <vector>

#include "fuzz_input.h"
#include "kit/clipboard_formats.h"

using namespace vv;

namespace {
std::uint32_t get32(const kit::Bytes& b, std::size_t at) {
  return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | (static_cast<std::uint32_t>(b[at + 3]) << 24);
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Reader in(data, size);
  const auto width = in.take<std::uint32_t>();
  const auto height = in.take<std::uint32_t>();
  const std::string_view rest = in.rest();
  const std::vector<std::uint8_t> bytes(rest.begin(), rest.end());

  (void)kit::utf16_bytes_to_utf8(bytes);
  (void)kit::parse_drop_list(bytes);
  if (auto bmp = kit::bmp_from_dib(bytes)) {
    fuzz::require(bmp->size() == bytes.size() + 14, "the file is the header and the DIB");
    fuzz::require(get32(*bmp, 10) <= bmp->size(), "pixels start inside the file");
  }
  const kit::Bytes dib = kit::dib_from_bgra(width, height, bytes);
  const std::uint64_t declared = std::uint64_t{get32(dib, 4)} * 4 * get32(dib, 8);
  fuzz::require(dib.size() == 40 + declared, "the header declares exactly the rows written");
  fuzz::require(get32(dib, 20) == declared, "the image size counts the rows written");
  return 0;
}
