// The PNG reader against pictures written here (every colour form, every row
// filter) and against the system's decoder, and its refusals of bad input.
#include <gtest/gtest.h>
#include <objbase.h>
#include <zlib.h>

#include <cstring>
#include <string>
#include <vector>

#include "gfx/image.h"
#include "png/png_reader.h"

namespace vv::png {
namespace {

// Far looser than the pictures meant to decode here need, the largest being 331 by 97, so a
// refusal under these limits has another cause. The test of refused input passes tighter limits of
// its own.
constexpr Limits screen{1920, 64ull * 1024 * 1024};

// PNG numbers go highest byte first, so the shift runs 24, 16, 8, 0: a width of 1920, or 0x780, is
// written as 00 00 07 80.
void be32(std::string& out, std::uint32_t v) {
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<char>((v >> s) & 0xFF));
}

// The length counts the data alone, while the checksum covers type and data, which is why the two
// are joined first. A chunk is its data plus 12 bytes; the tests below count on that when they
// cut, insert or flip bytes by offset.
void chunk(std::string& out, const char* type, const std::string& data) {
  be32(out, static_cast<std::uint32_t>(data.size()));
  // Takes exactly four bytes from `type`, so a shorter name would be read past its end.
  const std::string body = std::string(type, 4) + data;
  out += body;
  be32(out, static_cast<std::uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

// Gives a complete zlib stream. The buffer starts at the worst-case size, compress2 puts the real
// length in `size`, and the resize drops the unused tail, which would otherwise end up in the IDAT
// data.
std::string compressed(const std::string& raw) {
  std::string z(compressBound(static_cast<uLong>(raw.size())), '\0');
  uLongf size = static_cast<uLongf>(z.size());
  compress2(reinterpret_cast<Bytef*>(z.data()), &size, reinterpret_cast<const Bytef*>(raw.data()),
            static_cast<uLong>(raw.size()), 6);
  z.resize(size);
  return z;
}

// Works in int because a + b - c can run from -255 to 510. Ties go to a, then b, then c, and the
// order matters since a decoder has to pick the same neighbour. With a = 10, b = 20, c = 12, p is
// 18, the distances are 8, 2 and 6, and b is chosen.
std::uint8_t paeth(int a, int b, int c) {
  const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : pb <= pc ? b : c);
}

// Samples take one byte each. `depth` and `interlace` reach only the header, so a test can
// announce a form without laying out the rows for it.
struct Picture {
  std::uint32_t width = 0, height = 0;
  std::uint8_t colour = 2, depth = 8, interlace = 0;
  std::vector<std::uint8_t> samples;  // rows of raw samples
  std::string palette;                // PLTE data for colour type 3
};

// Samples are bytes, so this is also the distance in bytes from a sample to the same channel of
// the pixel on its left. Grey and palette pictures, types 0 and 3, fall through to 1.
unsigned channels(std::uint8_t colour) { return colour == 2 ? 3 : colour == 4 ? 2 : colour == 6 ? 4 : 1; }

// Rows filtered with filters[row % size], compressed, split into IDAT chunks of `split` bytes.
std::string write_png(const Picture& p, std::vector<int> filters, std::size_t split = 1 << 20) {
  const unsigned bpp = channels(p.colour);
  const std::size_t n = std::size_t{p.width} * bpp;
  std::string raw;
  // PNG treats the row above the first one as zeros; this stands in for it, so the filters that
  // look up need no special case.
  std::vector<std::uint8_t> zero(n, 0);
  for (std::uint32_t y = 0; y < p.height; ++y) {
    const std::uint8_t* cur = &p.samples[y * n];
    const std::uint8_t* up = y ? &p.samples[(y - 1) * n] : zero.data();
    const int f = filters[y % filters.size()];
    // Each row is led by its filter number, so a row takes n + 1 bytes of `raw`.
    raw.push_back(static_cast<char>(f));
    for (std::size_t i = 0; i < n; ++i) {
      // The neighbours come from the unfiltered samples, not from `raw`, because a decoder
      // predicts from bytes it has already restored. Left of the first pixel they are zero.
      const int a = i >= bpp ? cur[i - bpp] : 0, b = up[i], c = i >= bpp ? up[i - bpp] : 0;
      // The average is taken before narrowing to a byte, so the carry counts: 200 and 100 give
      // 150, where a sum cut to eight bits would give 22.
      const int pred = f == 0 ? 0 : f == 1 ? a : f == 2 ? b : f == 3 ? (a + b) / 2 : paeth(a, b, c);
      // The difference wraps modulo 256 and the decoder's addition wraps back: a sample of 5
      // predicted as 250 is stored as 11, and 250 + 11 is 261, which is 5 again.
      raw.push_back(static_cast<char>(static_cast<std::uint8_t>(cur[i] - pred)));
    }
  }
  const std::string z = compressed(raw);
  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string ihdr;
  be32(ihdr, p.width);
  be32(ihdr, p.height);
  ihdr += std::string{static_cast<char>(p.depth), static_cast<char>(p.colour), 0, 0, static_cast<char>(p.interlace)};
  chunk(out, "IHDR", ihdr);
  // The explicit 12 keeps the zero byte between keyword and text, where a plain C string would
  // stop. The reader has to pass over this optional chunk on its way to the data.
  chunk(out, "tEXt", std::string("Comment\0test", 12));
  if (!p.palette.empty()) chunk(out, "PLTE", p.palette);
  for (std::size_t at = 0; at < z.size(); at += split) chunk(out, "IDAT", z.substr(at, split));
  chunk(out, "IEND", "");
  return out;
}

// A picture with edges and gradients, so every filter predicts something different.
Picture sample_picture(std::uint8_t colour, std::uint32_t w = 37, std::uint32_t h = 23) {
  Picture p{w, h, colour};
  const unsigned bpp = channels(colour);
  p.samples.resize(std::size_t{w} * h * bpp);
  for (std::uint32_t y = 0; y < h; ++y)
    for (std::uint32_t x = 0; x < w; ++x)
      for (unsigned c = 0; c < bpp; ++c)
        p.samples[(std::size_t{y} * w + x) * bpp + c] =
            static_cast<std::uint8_t>(colour == 3 ? (x * 3 + y * 5) % 7 : (x * 37 + y * 91 + c * 71 + (x ^ y) * 13) & 0xFF);
  // The indices above are taken modulo 7, so seven entries cover every one of them.
  if (colour == 3)
    for (int i = 0; i < 7; ++i) p.palette += std::string{char(i * 30), char(255 - i * 20), char(i * i * 5)};
  return p;
}

// What the picture should decode to: blue, green, red, 0.
std::vector<std::uint8_t> expected_pixels(const Picture& p) {
  const unsigned bpp = channels(p.colour);
  std::vector<std::uint8_t> out;
  for (std::size_t i = 0; i < std::size_t{p.width} * p.height; ++i) {
    const std::uint8_t* s = &p.samples[i * bpp];
    // Grey is the starting point for all forms: types 0 and 4 keep it, the others overwrite it
    // below. Alpha is never read, and the fourth output byte is 0 even for types 4 and 6.
    std::uint8_t r = s[0], g = s[0], b = s[0];
    if (p.colour == 2 || p.colour == 6) g = s[1], b = s[2];
    if (p.colour == 3) {
      // Palette bytes are held as char, which may be signed, so each is cast back: an entry of 255
      // must not turn negative.
      r = static_cast<std::uint8_t>(p.palette[s[0] * 3]);
      g = static_cast<std::uint8_t>(p.palette[s[0] * 3 + 1]);
      b = static_cast<std::uint8_t>(p.palette[s[0] * 3 + 2]);
    }
    out.insert(out.end(), {b, g, r, 0});
  }
  return out;
}

TEST(PngReader, EveryColourFormAndFilterMatchesTheSamplesAndTheSystemDecoder) {
  CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);
  const struct {
    std::uint8_t colour;
    const char* name;
  } forms[] = {{0, "grey"}, {2, "RGB"}, {3, "palette"}, {4, "grey with alpha"}, {6, "RGBA"}};
  // The first five sets use one filter for the whole picture. The last mixes them, so a row is
  // also predicted from a row stored under another filter, and it opens with Paeth, whose upper
  // row is then all zeros.
  const std::vector<std::vector<int>> filter_sets = {{0}, {1}, {2}, {3}, {4}, {4, 0, 3, 1, 2}};
  for (const auto& form : forms)
    for (const auto& filters : filter_sets) {
      const Picture p = sample_picture(form.colour);
      // Chunks of at most 97 bytes put the borders wherever they fall in the stream, with no
      // regard to rows or codes.
      const std::string bytes = write_png(p, filters, 97);
      SCOPED_TRACE(std::string(form.name) + ", first filter " + std::to_string(filters[0]));
      std::vector<std::uint8_t> pixels;
      auto decoded = decode(bytes, screen, pixels);
      ASSERT_TRUE(decoded) << decoded.error().message;
      EXPECT_TRUE(decoded->done);
      EXPECT_EQ(decoded->width, p.width);
      EXPECT_EQ(decoded->height, p.height);
      EXPECT_EQ(pixels, expected_pixels(p));
      auto system = gfx::decode_image(bytes, 1920);
      ASSERT_TRUE(system) << system.error().message;
      EXPECT_EQ(pixels, system->pixels);
    }
}

TEST(PngReader, ReusesTheBufferItIsGiven) {
  const std::string bytes = write_png(sample_picture(2, 64, 64), {4});
  std::vector<std::uint8_t> pixels;
  ASSERT_TRUE(decode(bytes, screen, pixels));
  const std::uint8_t* first = pixels.data();
  ASSERT_TRUE(decode(bytes, screen, pixels));
  // The second picture has the same size, so an unchanged address shows that the pixels were
  // written into the memory already there.
  EXPECT_EQ(pixels.data(), first);
}

TEST(PngReader, DataInManyChunksAndKeptBuffers) {
  // A large noisy picture (long codes, many blocks) whose stream comes in one
  // chunk, in 8 KB chunks, and a byte at a time with empty chunks between;
  // one scratch serves them all without growing.
  Picture p = sample_picture(2, 331, 97);
  std::uint32_t seed = 5;
  // The top three bits of the generator add 0 to 7 to each sample, enough to spoil the regular
  // pattern; the sum wraps within the byte.
  for (auto& s : p.samples) s = static_cast<std::uint8_t>(s + ((seed = seed * 1664525u + 1013904223u) >> 29));
  const std::string one = write_png(p, {3, 4, 1, 2});
  std::string bytes_apart = write_png(p, {3, 4, 1, 2}, 1);
  std::string empty;
  chunk(empty, "IDAT", "");
  // Starts at the length field of the first IDAT, four bytes before its type. A one-byte chunk
  // takes 13 bytes and an empty one 12, so each step passes the chunk just inserted and seven data
  // chunks. The size is read again each round as the string grows, and the last 12 bytes, the IEND
  // chunk, stay out of reach.
  for (std::size_t at = bytes_apart.find("IDAT") - 4; at < bytes_apart.size() - 12; at += 13 * 7 + 12)
    bytes_apart.insert(at, empty);
  Scratch scratch;
  std::vector<std::uint8_t> pixels;
  ASSERT_TRUE(decode(one, screen, pixels, scratch));
  EXPECT_EQ(pixels, expected_pixels(p));
  const std::uint8_t* rows = scratch.rows.data();
  for (const std::string& bytes : {write_png(p, {3, 4, 1, 2}, 8192), bytes_apart, one}) {
    // Wipes the previous result, which has the same pixels, so a decode that wrote nothing could
    // not pass.
    pixels.assign(pixels.size(), 0xEE);
    auto decoded = decode(bytes, screen, pixels, scratch);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_EQ(pixels, expected_pixels(p));
    EXPECT_EQ(scratch.rows.data(), rows);
  }
  // Cut inside the data chunks, at a chunk's border: the stream runs out.
  const std::size_t cut = bytes_apart.size() / 2;
  // Finds the last chunk type at or before the middle and steps back over its length field, so
  // only whole chunks with valid checksums remain. With an IEND added, the compressed stream
  // itself is the only thing cut short.
  std::string shorter = bytes_apart.substr(0, bytes_apart.rfind("IDAT", cut) - 4);
  chunk(shorter, "IEND", "");
  auto decoded = decode(shorter, screen, pixels, scratch);
  ASSERT_FALSE(decoded);
  EXPECT_EQ(decoded.error().message, "Slika PNG je okrnjena.");
}

TEST(PngReader, FormsLeftToTheSystemDecoder) {
  Picture wide = sample_picture(2, 8, 4);
  // Only the header announces the unusual form: write_png lays out rows without looking at depth
  // or interlace. The reader therefore has to decide before it unpacks any rows.
  wide.depth = 16;
  wide.samples.resize(wide.samples.size() * 2, 7);
  Picture interlaced = sample_picture(2, 8, 4);
  interlaced.interlace = 1;
  Picture one_bit = sample_picture(0, 8, 4);
  one_bit.depth = 1;
  const std::string cases[] = {write_png(wide, {0}), write_png(interlaced, {0}), write_png(one_bit, {0}),
                               std::string("BM\x3a\0\0\0", 6), ""};
  for (const std::string& bytes : cases) {
    // A marker that must survive: leaving a picture to the other decoder counts as success with
    // `done` false, and the caller's buffer stays as it was.
    std::vector<std::uint8_t> pixels{1, 2, 3};
    auto decoded = decode(bytes, screen, pixels);
    ASSERT_TRUE(decoded) << decoded.error().message;
    EXPECT_FALSE(decoded->done);
    EXPECT_EQ(pixels, (std::vector<std::uint8_t>{1, 2, 3}));
  }
}

// Ends right after the header, 33 bytes in. The size refusals need no more than that; other cases
// append their own chunks.
std::string with_header(std::uint32_t w, std::uint32_t h, char colour = 2) {
  std::string out("\x89PNG\r\n\x1a\n", 8), ihdr;
  be32(ihdr, w);
  be32(ihdr, h);
  ihdr += std::string{8, colour, 0, 0, 0};
  chunk(out, "IHDR", ihdr);
  return out;
}

TEST(PngReader, BadInputIsRefusedWithItsReason) {
  const Picture p = sample_picture(2);
  const std::string good = write_png(p, {4}, 100);
  const std::size_t first_idat = good.find("IDAT");
  std::string bad_crc = good;
  // The type takes four bytes, so offset 10 is the seventh data byte. Length and type stay valid
  // and only the checksum disagrees.
  bad_crc[first_idat + 10] ^= 1;
  // Filter byte 5 on the first row.
  std::string bad_filter = with_header(p.width, p.height);
  {
    std::string raw;
    for (std::uint32_t y = 0; y < p.height; ++y) {
      // PNG defines row filters 0 to 4, so 5 is the first unknown one. The other rows use 0,
      // leaving a single thing to object to.
      raw.push_back(y == 0 ? 5 : 0);
      raw.append(reinterpret_cast<const char*>(&p.samples[y * p.width * 3]), p.width * 3);
    }
    chunk(bad_filter, "IDAT", compressed(raw));
    chunk(bad_filter, "IEND", "");
  }
  // One row of the 23 the header announces.
  std::string short_data = with_header(p.width, p.height);
  // A filter byte and 37 * 3 zeros, 112 bytes in all. The compressed stream is whole and ends
  // properly; it just holds too few rows.
  chunk(short_data, "IDAT", compressed(std::string(p.width * 3 + 1, '\0')));
  chunk(short_data, "IEND", "");
  std::string no_palette = with_header(4, 4, 3);
  // Four rows of a filter byte and four indices, exactly what the header asks for, so the absent
  // palette is the only reason left to refuse.
  chunk(no_palette, "IDAT", compressed(std::string(4 * 5, '\0')));
  chunk(no_palette, "IEND", "");
  std::string garbage_stream = with_header(4, 4);
  // The chunk's checksum is right, so the error has to come from the stream: 't' is 0x74, whose
  // low four bits are 4 where a zlib header has 8.
  chunk(garbage_stream, "IDAT", "this is not deflate");
  chunk(garbage_stream, "IEND", "");
  std::string unknown_critical = with_header(4, 4);
  // An upper-case first letter marks a chunk as one a reader must understand, unlike the tEXt
  // chunk in write_png, which may be skipped.
  chunk(unknown_critical, "ABCD", "x");

  const struct {
    const char* name;
    std::string bytes;
    const char* text;
  } cases[] = {
      {"bad CRC", bad_crc, "Slika PNG je poškodovana: napačna kontrolna vsota."},
      {"cut in the signature", good.substr(0, 5), nullptr},
      {"cut in the header", good.substr(0, 20), "Slika PNG je okrnjena."},
      {"cut in the data", good.substr(0, first_idat + 60), "Slika PNG je okrnjena."},
      {"cut before the end", good.substr(0, good.size() - 12), "Slika PNG je okrnjena."},
      {"stream shorter than the rows", short_data, "Slika PNG je okrnjena."},
      {"unknown row filter", bad_filter, "Slika PNG je poškodovana: neznan filter vrstice."},
      {"palette missing", no_palette, "Slika PNG je poškodovana: manjka paleta."},
      {"not a deflate stream", garbage_stream, "Slika PNG je poškodovana: stisnjeni podatki."},
      {"unknown critical chunk", unknown_critical, "Slika PNG je poškodovana: neznan obvezen del."},
      {"wider than the screen limit", with_header(1921, 10), "Slika 1921 × 10 točk je prevelika ali prazna."},
      {"too many pixels", with_header(1920, 1920), "Slika 1920 × 1920 točk je prevelika ali prazna."},
      {"huge", with_header(0x7FFFFFFF, 0x7FFFFFFF), "Slika 2147483647 × 2147483647 točk je prevelika ali prazna."},
      {"empty", with_header(0, 5), "Slika 0 × 5 točk je prevelika ali prazna."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::uint8_t> pixels;
    // 1920 by 1920 passes the width limit but has 3686400 pixels against the 2073600 allowed here,
    // so that case tests the second limit alone.
    auto decoded = decode(c.bytes, {1920, 1920 * 1080}, pixels);
    if (!c.text) {
      ASSERT_TRUE(decoded);  // not a PNG at all: left to the system decoder
      EXPECT_FALSE(decoded->done);
      continue;
    }
    ASSERT_FALSE(decoded);
    EXPECT_EQ(decoded.error().message, c.text);
    if (std::string_view(c.text).find("prevelika") != std::string_view::npos) {
      EXPECT_EQ(pixels.capacity(), 0u);  // refused before anything was allocated
    }
  }
}

TEST(PngReader, RowsCompleteBeforeTheLastDataChunkAreEnough) {
  // A stream followed by more data chunks: the rows are taken, the rest only has its CRC checked.
  const Picture p = sample_picture(6, 5, 3);
  std::string bytes = write_png(p, {1});
  const std::size_t iend = bytes.size() - 12;
  std::string extra;
  chunk(extra, "IDAT", "trailing");
  bytes.insert(iend, extra);
  std::vector<std::uint8_t> pixels;
  auto decoded = decode(bytes, screen, pixels);
  ASSERT_TRUE(decoded) << decoded.error().message;
  EXPECT_EQ(pixels, expected_pixels(p));
  // Ten bytes into the inserted chunk is its third data byte. The rows do not depend on it, yet
  // the picture must now be refused.
  bytes[iend + 10] ^= 1;
  EXPECT_FALSE(decode(bytes, screen, pixels));
}

}  // namespace
}  // namespace vv::png
