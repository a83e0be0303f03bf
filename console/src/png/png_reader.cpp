// PNG reader
//  - chunks: length, type and CRC checked before use
//  - header: size limits before any allocation, the forms read here
//  - filters: undone in place, the left pixel kept in registers
//  - rows: the data chunks inflated at once (png/inflate.cpp), then each row
//    unfiltered and spread to 32 bits straight into the caller's pixels
#include "png/png_reader.h"

#include <zlib.h>

#include "png/inflate.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string>

namespace vv::png {
namespace {

constexpr unsigned char k_signature[8] = {137, 'P', 'N', 'G', 13, 10, 26, 10};
constexpr std::uint32_t k_ihdr = 0x49484452, k_plte = 0x504C5445, k_idat = 0x49444154, k_iend = 0x49454E44;

enum ColourType : std::uint8_t { grey = 0, rgb = 2, palette = 3, grey_alpha = 4, rgba = 6 };

std::uint32_t be32(const unsigned char* p) {
  return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | std::uint32_t(p[3]);
}

Error truncated() { return make_error("Slika PNG je okrnjena."); }
Error damaged(std::string_view what) { return make_error("Slika PNG je poškodovana: " + std::string(what) + "."); }
Error too_big(std::uint32_t w, std::uint32_t h) {
  return make_error("Slika " + std::to_string(w) + " × " + std::to_string(h) + " točk je prevelika ali prazna.");
}

struct Chunk {
  std::uint32_t type = 0;
  const unsigned char* data = nullptr;
  std::uint32_t size = 0;
};

bool letter(unsigned char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// The chunk at `pos`, its CRC checked; `pos` moves past it.
Result<Chunk> next_chunk(std::string_view bytes, std::size_t& pos) {
  if (bytes.size() - pos < 12) return truncated();
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data()) + pos;
  const std::uint32_t size = be32(p);
  if (size > 0x7FFFFFFFu) return damaged("napačna dolžina dela");
  if (bytes.size() - pos - 12 < size) return truncated();
  if (!letter(p[4]) || !letter(p[5]) || !letter(p[6]) || !letter(p[7])) return damaged("napačno ime dela");
  const uLong crc = crc32(crc32(0L, Z_NULL, 0), p + 4, static_cast<uInt>(size) + 4);
  if (crc != be32(p + 8 + size)) return damaged("napačna kontrolna vsota");
  pos += std::size_t{size} + 12;
  return Chunk{be32(p + 4), p + 8, size};
}

struct Header {
  std::uint32_t width = 0, height = 0;
  std::uint8_t depth = 0, colour = 0, interlace = 0;
};

Result<Header> read_header(const Chunk& c) {
  if (c.type != k_ihdr || c.size != 13) return damaged("manjka glava");
  Header h{be32(c.data), be32(c.data + 4), c.data[8], c.data[9], c.data[12]};
  bool depth_ok = false;
  switch (h.colour) {
    case grey: depth_ok = h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8 || h.depth == 16; break;
    case palette: depth_ok = h.depth == 1 || h.depth == 2 || h.depth == 4 || h.depth == 8; break;
    case rgb: case grey_alpha: case rgba: depth_ok = h.depth == 8 || h.depth == 16; break;
    default: break;
  }
  if (!depth_ok || c.data[10] != 0 || c.data[11] != 0 || h.interlace > 1 || h.width > 0x7FFFFFFFu ||
      h.height > 0x7FFFFFFFu)
    return damaged("napačna glava");
  return h;
}

unsigned channels(std::uint8_t colour) {
  switch (colour) {
    case rgb: return 3;
    case grey_alpha: return 2;
    case rgba: return 4;
    default: return 1;
  }
}

std::uint8_t paeth(int a, int b, int c) {
  const int pa = b > c ? b - c : c - b;
  const int pb = a > c ? a - c : c - a;
  const int pc = std::abs(a + b - 2 * c);
  int best = a, best_d = pa;
  if (pb < pa) best = b, best_d = pb;
  return static_cast<std::uint8_t>(pc < best_d ? c : best);
}

// Up over eight bytes at a time: bytewise sums without carries between the bytes.
void add_up(std::uint8_t* cur, const std::uint8_t* prev, std::size_t n) {
  constexpr std::uint64_t low7 = 0x7F7F7F7F7F7F7F7Full, high = 0x8080808080808080ull;
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    std::uint64_t x, y;
    std::memcpy(&x, cur + i, 8);
    std::memcpy(&y, prev + i, 8);
    const std::uint64_t sum = ((x & low7) + (y & low7)) ^ ((x ^ y) & high);
    std::memcpy(cur + i, &sum, 8);
  }
  for (; i < n; ++i) cur[i] = static_cast<std::uint8_t>(cur[i] + prev[i]);
}

void put(std::uint8_t* out, std::uint32_t bgrx) { std::memcpy(out, &bgrx, 4); }
std::uint32_t bgrx(std::uint32_t r, std::uint32_t g, std::uint32_t b) { return b | (g << 8) | (r << 16); }

// A colour form's samples a pixel and its 32-bit word from the first of them.
template <std::uint8_t Colour>
struct Form {
  static constexpr unsigned bpp = Colour == rgb ? 3 : Colour == rgba ? 4 : Colour == grey_alpha ? 2 : 1;
  static std::uint32_t word(const std::uint8_t* s, const std::uint32_t* table) {
    if constexpr (Colour == rgb || Colour == rgba) return bgrx(s[0], s[1], s[2]);
    else if constexpr (Colour == palette) return table[s[0]];
    else return bgrx(s[0], s[0], s[0]);
  }
};

// One unfiltered row as blue, green, red, 0 (the byte order of a little-endian word).
template <std::uint8_t Colour>
void spread_row(const std::uint8_t* row, std::uint32_t w, const std::uint32_t* table, std::uint8_t* out) {
  std::uint32_t x = 0;
  if constexpr (Colour == rgb) {
    // Two pixels from one eight-byte load while eight bytes are left in the row.
    for (; x + 3 <= w; x += 2, row += 6, out += 8) {
      std::uint64_t v;
      std::memcpy(&v, row, 8);
      const std::uint64_t two = ((v & 0xFF) << 16) | (v & 0xFF00) | ((v >> 16) & 0xFF) | ((v & 0xFF000000ull) << 24) |
                                ((v >> 8) & 0xFF00000000ull) | ((v & 0xFF00000000ull) << 8);
      std::memcpy(out, &two, 8);
    }
  }
  for (; x < w; ++x, row += Form<Colour>::bpp, out += 4) put(out, Form<Colour>::word(row, table));
}

// A row's filter undone in place (`prev` is the row above, zeros for the
// first) and the row spread into `out`. The pixel to the left stays in
// registers and is spread from there: reading it back from memory right after
// writing it is what makes these loops slow.
template <std::uint8_t Colour>
bool unfilter_row(std::uint8_t filter, std::uint8_t* cur, const std::uint8_t* prev, std::uint32_t w,
                  const std::uint32_t* table, std::uint8_t* out) {
  constexpr unsigned Bpp = Form<Colour>::bpp;
  const std::size_t n = std::size_t{w} * Bpp;
  if (filter == 0 || filter == 2) {
    if (filter == 2) add_up(cur, prev, n);
    spread_row<Colour>(cur, w, table, out);
    return true;
  }
  if (filter > 4) return false;
  std::uint8_t left[Bpp], up_left[Bpp] = {};
  for (unsigned c = 0; c < Bpp; ++c) {
    const int above = prev[c];
    left[c] = cur[c] = static_cast<std::uint8_t>(cur[c] + (filter == 1 ? 0 : filter == 3 ? above >> 1 : above));
  }
  put(out, Form<Colour>::word(left, table));
  out += 4;
  if (filter == 1) {
    for (std::size_t i = Bpp; i < n; i += Bpp, out += 4) {
      for (unsigned c = 0; c < Bpp; ++c) left[c] = cur[i + c] = static_cast<std::uint8_t>(cur[i + c] + left[c]);
      put(out, Form<Colour>::word(left, table));
    }
  } else if (filter == 3) {
    for (std::size_t i = Bpp; i < n; i += Bpp, out += 4) {
      for (unsigned c = 0; c < Bpp; ++c)
        left[c] = cur[i + c] = static_cast<std::uint8_t>(cur[i + c] + ((left[c] + prev[i + c]) >> 1));
      put(out, Form<Colour>::word(left, table));
    }
  } else {
    for (unsigned c = 0; c < Bpp; ++c) up_left[c] = prev[c];
    for (std::size_t i = Bpp; i < n; i += Bpp, out += 4) {
      for (unsigned c = 0; c < Bpp; ++c) {
        const std::uint8_t above = prev[i + c];
        left[c] = cur[i + c] = static_cast<std::uint8_t>(cur[i + c] + paeth(left[c], above, up_left[c]));
        up_left[c] = above;
      }
      put(out, Form<Colour>::word(left, table));
    }
  }
  return true;
}

using RowFunction = bool (*)(std::uint8_t, std::uint8_t*, const std::uint8_t*, std::uint32_t, const std::uint32_t*,
                             std::uint8_t*);

RowFunction row_function(std::uint8_t colour) {
  switch (colour) {
    case rgb: return unfilter_row<rgb>;
    case rgba: return unfilter_row<rgba>;
    case grey: return unfilter_row<grey>;
    case grey_alpha: return unfilter_row<grey_alpha>;
    default: return unfilter_row<palette>;
  }
}

// The zlib stream's two-byte header; its Adler-32 at the end is left
// unchecked, as the chunks' CRCs already cover every byte.
bool zlib_header_ok(const std::uint8_t* p) {
  return (p[0] & 0x0F) == 8 && (p[0] >> 4) <= 7 && !(p[1] & 0x20) && ((p[0] << 8) | p[1]) % 31 == 0;
}

// The filtered rows, inflated at once after a row of zeros (the row above the
// first), are unfiltered in place against the row above and spread into the
// pixels. Inflating stops at the picture's last row.
Status read_rows(const Header& h, const std::array<std::uint32_t, 256>& table, const std::uint8_t* data,
                 std::size_t size, Scratch& scratch, std::uint8_t* out) {
  if (size < 2) return truncated();
  if (!zlib_header_ok(data)) return damaged("stisnjeni podatki");
  const std::size_t line = std::size_t{h.width} * channels(h.colour) + 1;
  scratch.rows.resize(line * (std::size_t{h.height} + 1));
  std::uint8_t* rows = scratch.rows.data();
  std::memset(rows, 0, line);
  switch (inflate_raw(data + 2, size - 2, rows + line, line * h.height, scratch.tables)) {
    case InflateEnd::full: break;
    case InflateEnd::truncated: return truncated();
    case InflateEnd::damaged: return damaged("stisnjeni podatki");
  }
  const RowFunction row = row_function(h.colour);
  const std::size_t stride = std::size_t{h.width} * 4;
  for (std::uint32_t y = 0; y < h.height; ++y) {
    std::uint8_t* cur = rows + line * (y + 1);
    if (!row(cur[0], cur + 1, cur + 1 - line, h.width, table.data(), out + stride * y))
      return damaged("neznan filter vrstice");
  }
  return {};
}

}  // namespace

Result<Decoded> decode(std::string_view bytes, const Limits& limits, std::vector<std::uint8_t>& pixels,
                       Scratch& scratch) {
  if (bytes.size() < sizeof k_signature || std::memcmp(bytes.data(), k_signature, sizeof k_signature) != 0)
    return Decoded{};
  std::size_t pos = sizeof k_signature;
  Result<Chunk> first = next_chunk(bytes, pos);
  if (!first) return std::move(first).error();
  Result<Header> read = read_header(*first);
  if (!read) return std::move(read).error();
  const Header h = *read;
  if (h.width == 0 || h.height == 0 || h.width > limits.max_side || h.height > limits.max_side ||
      std::uint64_t{h.width} * h.height > limits.max_pixels)
    return too_big(h.width, h.height);
  if (h.depth != 8 || h.interlace != 0) return Decoded{h.width, h.height, false};

  std::array<std::uint32_t, 256> table{};
  pixels.resize(std::size_t{h.width} * 4 * h.height);
  // The data chunks' contents, one after another: in place when there is one,
  // else gathered into the scratch buffer (never more than the input's size).
  const std::uint8_t* data = nullptr;
  std::size_t data_size = 0;
  scratch.data.clear();
  bool have_palette = false, in_data = false, data_seen = false;
  for (;;) {
    Result<Chunk> next = next_chunk(bytes, pos);
    if (!next) return std::move(next).error();
    const Chunk c = *next;
    if (c.type == k_iend) break;
    if (c.type != k_idat) in_data = false;
    if (c.type == k_ihdr) return damaged("glava se ponovi");
    if (c.type == k_plte) {
      if (data_seen || have_palette || c.size % 3 != 0 || c.size == 0 || c.size > 768) return damaged("napačna paleta");
      for (std::uint32_t i = 0; i < c.size / 3; ++i)
        table[i] = bgrx(c.data[i * 3], c.data[i * 3 + 1], c.data[i * 3 + 2]);
      have_palette = true;
    } else if (c.type == k_idat) {
      if (data_seen && !in_data) return damaged("podatki slike niso skupaj");
      if (h.colour == palette && !have_palette) return damaged("manjka paleta");
      if (!data_seen) {
        data = c.data;
        data_size = c.size;
      } else {
        if (scratch.data.empty()) scratch.data.assign(data, data + data_size);
        scratch.data.insert(scratch.data.end(), c.data, c.data + c.size);
      }
      data_seen = in_data = true;
    } else if (!(c.type & 0x20000000u)) {
      return damaged("neznan obvezen del");  // ancillary chunks (lower-case first letter) are skipped
    }
  }
  if (!scratch.data.empty()) data = scratch.data.data(), data_size = scratch.data.size();
  if (Status rows = read_rows(h, table, data, data_size, scratch, pixels.data()); !rows)
    return std::move(rows).error();
  return Decoded{h.width, h.height, true};
}

Result<Decoded> decode(std::string_view bytes, const Limits& limits, std::vector<std::uint8_t>& pixels) {
  Scratch scratch;
  return decode(bytes, limits, pixels, scratch);
}

}  // namespace vv::png
