#pragma once
// Byte formats that cross the clipboard, free of the system: UTF-16 text,
// device-independent bitmaps made into BMP files, and file drop lists.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vv::kit {

using Bytes = std::vector<std::uint8_t>;

// UTF-16 little-endian code units followed by one zero unit.
Bytes utf8_to_utf16(std::string_view text);
// Units up to the first zero unit or the end (an odd last byte is ignored);
// unpaired surrogates become U+FFFD.
std::string utf16_bytes_to_utf8(std::span<const std::uint8_t> data);

// A 40-byte bottom-up 32-bit header followed by the rows of a top-down BGRA
// buffer, last row first; a trailing part shorter than a row is not written.
// The header's height and image size count only the rows written.
Bytes dib_from_bgra(std::uint32_t width, std::uint32_t height, std::span<const std::uint8_t> pixels);

// A complete BMP file around a clipboard DIB, or nothing when the DIB is shorter
// than its header, or its rows need more bytes than it holds.
std::optional<Bytes> bmp_from_dib(std::span<const std::uint8_t> dib);

// The full paths of a file drop list; empty when the list is malformed.
std::vector<std::string> parse_drop_list(std::span<const std::uint8_t> data);

}  // namespace vv::kit
