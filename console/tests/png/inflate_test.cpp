// The PNG reader's inflater against zlib on streams of every block kind, cut
// anywhere, and on damaged streams written bit by bit.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

#include "png/inflate.h"

namespace vv::png {
namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes deflated(const Bytes& data, int level, int strategy = Z_DEFAULT_STRATEGY, std::size_t flush_every = 0) {
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -MAX_WBITS, 9, strategy);
  Bytes out(deflateBound(&z, static_cast<uLong>(data.size())) + 64 * (data.size() / (flush_every ? flush_every : 1) + 1));
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  std::size_t at = 0;
  do {
    const std::size_t n = flush_every ? std::min(flush_every, data.size() - at) : data.size() - at;
    z.next_in = const_cast<Bytef*>(data.data() + at);
    z.avail_in = static_cast<uInt>(n);
    at += n;
    deflate(&z, at == data.size() ? Z_FINISH : Z_SYNC_FLUSH);  // a sync flush ends with an empty stored block
  } while (at < data.size());
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Bytes like a screen's filtered rows: runs, repeats from a row above, noise,
// and rare bytes whose codes are longer than the first table level.
Bytes sample_data(std::size_t size) {
  Bytes d(size);
  std::uint32_t seed = 99;
  for (std::size_t i = 0; i < size; ++i) {
    seed = seed * 1664525u + 1013904223u;
    const std::size_t part = (i / 4096) % 4;
    d[i] = part == 0   ? static_cast<std::uint8_t>(i / 300)
           : part == 1 ? static_cast<std::uint8_t>(seed >> 24)
           : part == 2 ? (i >= 777 ? d[i - 777] : 0)
                       : static_cast<std::uint8_t>((seed >> 28) == 0 ? seed >> 16 : (seed >> 29));
  }
  return d;
}

InflateEnd run(const Bytes& stream, Bytes& out, InflateTables& tables) {
  return inflate_raw(stream.data(), stream.size(), out.data(), out.size(), tables);
}

// zlib's answer: the output filled without an error, or a data error.
int zlib_run(const Bytes& stream, Bytes& out) {
  z_stream z{};
  inflateInit2(&z, -MAX_WBITS);
  z.next_in = const_cast<Bytef*>(stream.data());
  z.avail_in = static_cast<uInt>(stream.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  const int ret = inflate(&z, Z_NO_FLUSH);
  const bool full = z.avail_out == 0;
  inflateEnd(&z);
  return ret == Z_DATA_ERROR ? ret : full ? 1 : 0;
}

TEST(Inflate, EveryKindOfBlockGivesZlibsBytes) {
  const Bytes data = sample_data(200000);
  const struct {
    const char* name;
    int level, strategy;
    std::size_t flush_every;
  } cases[] = {
      {"stored", 0, Z_DEFAULT_STRATEGY, 0},       {"fastest", 1, Z_DEFAULT_STRATEGY, 0},
      {"default", 6, Z_DEFAULT_STRATEGY, 0},      {"best", 9, Z_DEFAULT_STRATEGY, 0},
      {"fixed codes", 6, Z_FIXED, 0},             {"codes only", 6, Z_HUFFMAN_ONLY, 0},
      {"runs", 6, Z_RLE, 0},                      {"filtered", 6, Z_FILTERED, 0},
      {"many small blocks", 6, Z_DEFAULT_STRATEGY, 1000},
  };
  InflateTables tables;  // shared, as a stream of pictures shares them
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes stream = deflated(data, c.level, c.strategy, c.flush_every);
    Bytes out(data.size());
    EXPECT_EQ(run(stream, out, tables), InflateEnd::full);
    EXPECT_EQ(out, data);
    // A shorter output is filled from the start; a longer one is never filled.
    Bytes part(data.size() / 3 + 1);
    EXPECT_EQ(run(stream, part, tables), InflateEnd::full);
    EXPECT_TRUE(std::equal(part.begin(), part.end(), data.begin()));
    Bytes longer(data.size() + 1);
    EXPECT_EQ(run(stream, longer, tables), InflateEnd::truncated);
  }
}

TEST(Inflate, ACutStreamIsTruncatedUnlessTheOutputWasComplete) {
  const Bytes data = sample_data(20000);
  for (const int level : {0, 6}) {
    const Bytes stream = deflated(data, level, Z_DEFAULT_STRATEGY, 5000);
    InflateTables tables;
    for (std::size_t cut = 0; cut < stream.size(); ++cut) {
      const Bytes head(stream.begin(), stream.begin() + static_cast<std::ptrdiff_t>(cut));
      Bytes out(data.size()), theirs(data.size());
      // Only the last end-of-block codes may go missing with the output still full.
      const InflateEnd expected = zlib_run(head, theirs) == 1 ? InflateEnd::full : InflateEnd::truncated;
      ASSERT_EQ(run(head, out, tables), expected) << "level " << level << ", cut at " << cut;
      if (expected == InflateEnd::full) {
        ASSERT_EQ(out, data);
      }
      ASSERT_GE(cut + 8, expected == InflateEnd::full ? stream.size() : 0u);
    }
  }
}

// Bits in the order the stream packs them: numbers from their lowest bit, codes from their highest.
struct BitWriter {
  Bytes bytes;
  unsigned used = 0;
  void put(std::uint32_t value, unsigned bits) {
    for (unsigned i = 0; i < bits; ++i) {
      if (used % 8 == 0) bytes.push_back(0);
      bytes.back() |= static_cast<std::uint8_t>(((value >> i) & 1) << (used % 8));
      ++used;
    }
  }
  void code(std::uint32_t code, unsigned bits) {
    for (unsigned i = bits; i-- > 0;) put((code >> i) & 1, 1);
  }
  Bytes padded() const {
    Bytes b = bytes;
    b.resize(b.size() + 16, 0);  // the fault is found before the input runs out
    return b;
  }
};

TEST(Inflate, DamagedStreamsAreRefused) {
  BitWriter bad_type;
  bad_type.put(1, 1), bad_type.put(3, 2);
  BitWriter stored_length;
  stored_length.put(1, 1), stored_length.put(0, 2), stored_length.put(0, 5);
  stored_length.put(5, 16), stored_length.put(5, 16);  // the second should be 5's complement
  BitWriter too_far;  // a copy before anything was written
  too_far.put(1, 1), too_far.put(1, 2), too_far.code(1, 7), too_far.code(0, 5);
  BitWriter over_full;  // four code-length codes of one bit
  over_full.put(1, 1), over_full.put(2, 2), over_full.put(0, 5), over_full.put(0, 5), over_full.put(0, 4);
  for (int i = 0; i < 4; ++i) over_full.put(1, 3);
  BitWriter no_end;  // lengths for the literals 0 and 1 and one distance, none for the end of a block
  no_end.put(1, 1), no_end.put(2, 2), no_end.put(0, 5), no_end.put(0, 5), no_end.put(14, 4);
  for (int i = 0; i < 18; ++i) no_end.put(i == 3 || i == 17 ? 1 : 0, 3);  // code-length symbols 0 and 1
  no_end.code(1, 1), no_end.code(1, 1);
  for (int i = 0; i < 256; ++i) no_end.code(0, 1);
  no_end.code(1, 1);
  BitWriter bad_symbol;  // the fixed code's literal/length 286 has no meaning
  bad_symbol.put(1, 1), bad_symbol.put(1, 2), bad_symbol.code(0xC6, 8);

  const struct {
    const char* name;
    Bytes stream;
  } cases[] = {{"block type 3", bad_type.padded()},    {"stored length", stored_length.padded()},
               {"distance too far", too_far.padded()}, {"over-full code", over_full.padded()},
               {"no end of block", no_end.padded()},   {"symbol 286", bad_symbol.padded()}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes out(100), theirs(100);
    InflateTables tables;
    EXPECT_EQ(run(c.stream, out, tables), InflateEnd::damaged);
    EXPECT_EQ(zlib_run(c.stream, theirs), Z_DATA_ERROR);  // the stream is as damaged as meant
  }
}

}  // namespace
}  // namespace vv::png
