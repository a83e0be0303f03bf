#include "kit/clipboard_formats.h"

#include <algorithm>
#include <cstdlib>

#include "base/utf.h"

namespace vv::kit {
namespace {

std::uint32_t rd32(std::span<const std::uint8_t> d, std::size_t at) {
  return d[at] | (d[at + 1] << 8) | (d[at + 2] << 16) | (static_cast<std::uint32_t>(d[at + 3]) << 24);
}
std::uint16_t rd16(std::span<const std::uint8_t> d, std::size_t at) {
  return static_cast<std::uint16_t>(d[at] | (d[at + 1] << 8));
}
void put32(Bytes& out, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void put16(Bytes& out, std::uint16_t v) {
  out.push_back(static_cast<std::uint8_t>(v));
  out.push_back(static_cast<std::uint8_t>(v >> 8));
}

// UTF-16 units from byte offset `at`, up to a zero unit; `end` receives the unit
// index after the terminator, or nothing when the data ends first.
std::wstring units_from(std::span<const std::uint8_t> d, std::size_t at, std::optional<std::size_t>& end) {
  std::wstring w;
  end.reset();
  for (std::size_t i = at; i + 1 < d.size(); i += 2) {
    const wchar_t u = static_cast<wchar_t>(d[i] | (d[i + 1] << 8));
    if (u == 0) {
      end = i + 2;
      break;
    }
    w.push_back(u);
  }
  return w;
}

}  // namespace

Bytes utf8_to_utf16(std::string_view text) {
  const std::wstring w = widen(text);
  Bytes out;
  out.reserve(w.size() * 2 + 2);
  for (const wchar_t u : w) put16(out, static_cast<std::uint16_t>(u));
  put16(out, 0);
  return out;
}

std::string utf16_bytes_to_utf8(std::span<const std::uint8_t> data) {
  std::optional<std::size_t> end;
  return narrow(units_from(data, 0, end));
}

Bytes dib_from_bgra(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels) {
  Bytes out;
  // The header declares only the rows written, so a reader of the clipboard
  // never goes past them; both sides and the size must fit the header's fields.
  const std::uint64_t row = width <= 0x7FFFFFFF ? std::uint64_t{width} * 4 : 0;
  std::uint64_t rows = row == 0 ? 0 : std::min<std::uint64_t>(pixels.size() / row, height);
  rows = std::min<std::uint64_t>(rows, row == 0 ? 0 : std::min<std::uint64_t>(0x7FFFFFFF, 0xFFFFFFFFu / row));
  out.reserve(40 + rows * row);
  put32(out, 40);
  put32(out, row == 0 ? 0 : width);
  put32(out, static_cast<std::uint32_t>(rows));
  put16(out, 1);
  put16(out, 32);
  put32(out, 0);
  put32(out, static_cast<std::uint32_t>(rows * row));
  for (int i = 0; i < 4; ++i) put32(out, 0);
  for (std::size_t r = rows; r-- > 0;) {
    const auto* p = pixels.data() + r * row;
    out.insert(out.end(), p, p + row);
  }
  return out;
}

std::optional<Bytes> bmp_from_dib(std::span<const std::uint8_t> dib) {
  if (dib.size() < 40) return std::nullopt;
  const std::uint64_t header = rd32(dib, 0);
  const std::int64_t width = static_cast<std::int32_t>(rd32(dib, 4));
  const std::int64_t height = static_cast<std::int32_t>(rd32(dib, 8));
  const std::uint16_t bits = rd16(dib, 14);
  const std::uint32_t compression = rd32(dib, 16);
  const std::uint32_t used = rd32(dib, 32);
  std::uint64_t masks = 0;
  if (header == 40 && compression == 3) masks = 12;
  if (header == 40 && compression == 6) masks = 16;
  std::uint64_t palette = used != 0 ? used : (bits <= 8 ? (std::uint64_t{1} << bits) : 0);
  // All in 64 bits: a hostile colour count or header size cannot wrap the offset.
  const std::uint64_t pixels_at = header + masks + palette * 4;
  // Uncompressed rows have a known size; a header announcing more rows than the
  // data holds would send a reader past the block.
  if (compression == 0 || compression == 3 || compression == 6) {
    const std::uint64_t stride = ((static_cast<std::uint64_t>(std::llabs(width)) * bits + 31) / 32) * 4;
    const std::uint64_t rows = static_cast<std::uint64_t>(std::llabs(height));
    // Divided rather than multiplied: stride x rows can pass 2^64 and wrap small.
    if (pixels_at > dib.size() || (rows != 0 && stride > (dib.size() - pixels_at) / rows)) return std::nullopt;
  }
  const std::uint64_t offset = 14 + std::min<std::uint64_t>(pixels_at, dib.size());
  Bytes out;
  out.reserve(dib.size() + 14);
  out.push_back('B');
  out.push_back('M');
  put32(out, static_cast<std::uint32_t>(dib.size() + 14));
  put32(out, 0);
  put32(out, static_cast<std::uint32_t>(offset));
  out.insert(out.end(), dib.begin(), dib.end());
  return out;
}

std::vector<std::string> parse_drop_list(std::span<const std::uint8_t> data) {
  std::vector<std::string> out;
  if (data.size() < 20) return out;
  const std::uint32_t names_at = rd32(data, 0);
  const bool wide = rd32(data, 16) != 0;
  if (names_at >= data.size() || !wide) return out;
  std::size_t at = names_at;
  for (;;) {
    std::optional<std::size_t> end;
    std::wstring name = units_from(data, at, end);
    if (!end) {
      // A list cut off in the middle of a name is malformed.
      out.clear();
      return out;
    }
    if (name.empty()) return out;
    out.push_back(narrow(name));
    at = *end;
  }
}

}  // namespace vv::kit
