// Raw DEFLATE
//  - bits: a 64-bit buffer refilled eight bytes at a time; past the input's
//    end it reads zeros and counts them, so running out is told apart
//  - tables: canonical codes to a first-level table of `primary` bits and
//    fixed-width second-level tables for the longer codes; zlib's rules on
//    over-full and incomplete codes
//  - blocks: stored, fixed and dynamic codes
//  - symbols: literals and copies straight into the output, eight bytes at a
//    time where the distance allows
#include "png/inflate.h"

#include <algorithm>
#include <cstring>

namespace vv::png {
namespace {

constexpr unsigned k_max_bits = 15;

// A table entry: bits 0-7 the bits to drop, 8-11 the extra bits after the
// code, 12-14 the kind, 16-31 the literal, the base or the second-level offset.
// A pair: two literals (bits 16-23 and 24-31) whose codes fit in the first
// level together; bits 8-11 the first one's length.
enum Kind : std::uint32_t { literal = 0, copy = 1, end_of_block = 2, second_level = 3, invalid = 4, pair = 5 };
constexpr std::uint32_t entry(Kind kind, std::uint32_t value, std::uint32_t extra = 0) {
  return (value << 16) | (std::uint32_t{kind} << 12) | (extra << 8);
}
constexpr Kind kind_of(std::uint32_t e) { return static_cast<Kind>((e >> 12) & 7); }
constexpr std::uint32_t bad = entry(invalid, 0);

constexpr std::uint16_t k_length_base[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                             31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::uint8_t k_length_extra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                             2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::uint16_t k_distance_base[30] = {1,    2,    3,    4,    5,    7,     9,     13,    17,  25,
                                               33,   49,   65,   97,   129,  193,   257,   385,   513, 769,
                                               1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::uint8_t k_distance_extra[30] = {0, 0, 0, 0, 1, 1, 2, 2,  3,  3,  4,  4,  5,  5,  6,
                                               6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
constexpr std::uint8_t k_code_length_order[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

constexpr unsigned k_length_bits = 11, k_distance_bits = 8, k_code_length_bits = 7;

std::uint32_t length_symbol(unsigned s) {
  if (s < 256) return entry(literal, s);
  if (s == 256) return entry(end_of_block, 0);
  if (s < 286) return entry(copy, k_length_base[s - 257], k_length_extra[s - 257]);
  return bad;  // 286 and 287 exist only to complete the fixed code
}
std::uint32_t distance_symbol(unsigned s) {
  return s < 30 ? entry(copy, k_distance_base[s], k_distance_extra[s]) : bad;
}
std::uint32_t code_length_symbol(unsigned s) { return entry(literal, s); }

// Builds the table for the code lengths `lens` of `count` symbols. False for a
// code that is over-full, or incomplete where zlib refuses one (everywhere but
// a single one-bit code; a code-length code must be complete).
bool build(std::vector<std::uint32_t>& table, const std::uint8_t* lens, unsigned count, unsigned primary,
           std::uint32_t (*symbol)(unsigned), bool must_be_complete) {
  unsigned per_length[k_max_bits + 1] = {};
  for (unsigned s = 0; s < count; ++s) ++per_length[lens[s]];
  per_length[0] = 0;
  unsigned longest = 0;
  int left = 1;
  for (unsigned len = 1; len <= k_max_bits; ++len) {
    left = left * 2 - static_cast<int>(per_length[len]);
    if (left < 0) return false;
    if (per_length[len]) longest = len;
  }
  const unsigned second = k_max_bits - primary;
  // The largest table: the first level and a second-level table under each of its entries.
  table.resize((std::size_t{1} << primary) + (std::size_t{1} << primary << second));
  std::fill_n(table.begin(), std::size_t{1} << primary, bad);
  if (longest == 0) return !must_be_complete;  // no symbols: any use is an error
  if (left > 0 && (must_be_complete || longest != 1)) return false;
  unsigned next[k_max_bits + 2] = {};
  for (unsigned len = 1, code = 0; len <= k_max_bits; ++len) {
    code = (code + per_length[len - 1]) << 1;
    next[len] = code;
  }
  std::size_t used = std::size_t{1} << primary;
  for (unsigned s = 0; s < count; ++s) {
    const unsigned len = lens[s];
    if (len == 0) continue;
    const unsigned code = next[len]++;
    unsigned rev = 0;  // codes are sent from their top bit, the bit reader takes the lowest first
    for (unsigned i = 0; i < len; ++i) rev |= ((code >> i) & 1) << (len - 1 - i);
    if (len <= primary) {
      const std::uint32_t e = symbol(s) | len;
      for (unsigned i = rev; i < (1u << primary); i += 1u << len) table[i] = e;
      continue;
    }
    const unsigned low = rev & ((1u << primary) - 1);
    if (kind_of(table[low]) != second_level) {
      std::fill_n(table.begin() + static_cast<std::ptrdiff_t>(used), std::size_t{1} << second, bad);
      table[low] = entry(second_level, static_cast<std::uint32_t>(used)) | primary;
      used += std::size_t{1} << second;
    }
    const std::size_t base = table[low] >> 16;
    const std::uint32_t e = symbol(s) | (len - primary);
    for (unsigned i = rev >> primary; i < (1u << second); i += 1u << (len - primary)) table[base + i] = e;
  }
  return true;
}

// Literals whose codes leave room in the first level for a second literal's
// code become pairs: a noisy picture is mostly literals, and one look-up for
// two of them halves the chain of dependent loads. From the top down, so the
// entry looked at for the second literal is still a single one.
void make_pairs(std::vector<std::uint32_t>& table, unsigned primary) {
  for (unsigned i = 1u << primary; i-- > 0;) {
    const std::uint32_t first = table[i];
    const unsigned len = first & 0xFF;
    if (kind_of(first) != literal || len >= primary) continue;
    const std::uint32_t second = table[i >> len];
    const unsigned len2 = second & 0xFF;
    if (kind_of(second) != literal || len + len2 > primary) continue;
    table[i] = entry(pair, ((second >> 16) << 8) | (first >> 16), len) | (len + len2);
  }
}

struct Bits {
  const std::uint8_t* p;
  const std::uint8_t* end;
  std::uint64_t buf = 0;
  unsigned n = 0;          // bits in `buf`; the bits above them may hold the next input, never anything else
  unsigned past_end = 0;   // zero bytes read past the input's end, the top ones in `buf`

  // At least 56 bits afterwards.
  void refill() {
    if (end - p >= 8) {
      std::uint64_t v;
      std::memcpy(&v, p, 8);
      buf |= v << n;
      p += (63 - n) >> 3;
      n |= 56;
      return;
    }
    while (n <= 56) {
      if (p < end) buf |= std::uint64_t{*p++} << n;
      else ++past_end;
      n += 8;
    }
  }
  std::uint32_t take(unsigned k) {
    if (n < k) refill();
    const auto v = static_cast<std::uint32_t>(buf & ((std::uint64_t{1} << k) - 1));
    buf >>= k;
    n -= k;
    return v;
  }
  // A symbol through `table`; the caller made sure of 15 bits.
  std::uint32_t decode(const std::uint32_t* table, unsigned primary) {
    std::uint32_t e = table[buf & ((1u << primary) - 1)];
    if (kind_of(e) == second_level) {
      buf >>= primary;
      n -= primary;
      e = table[(e >> 16) + (buf & ((1u << (k_max_bits - primary)) - 1))];
    }
    buf >>= e & 0xFF;
    n -= e & 0xFF;
    return e;
  }
  std::uint32_t extra(std::uint32_t e) {
    const unsigned k = (e >> 8) & 0xF;
    const auto v = static_cast<std::uint32_t>(buf & ((std::uint64_t{1} << k) - 1));
    buf >>= k;
    n -= k;
    return v;
  }
  // Bits taken that were never input.
  bool overran() const { return past_end * 8 > n; }
};

bool fixed_tables(InflateTables& t) {
  if (t.fixed) return true;
  std::uint8_t lens[288 + 32];
  std::memset(lens, 8, 144);
  std::memset(lens + 144, 9, 112);
  std::memset(lens + 256, 7, 24);
  std::memset(lens + 280, 8, 8);
  std::memset(lens + 288, 5, 32);
  t.fixed = build(t.lengths, lens, 288, k_length_bits, length_symbol, false) &&
            build(t.distances, lens + 288, 32, k_distance_bits, distance_symbol, false);
  if (t.fixed) make_pairs(t.lengths, k_length_bits);
  return t.fixed;
}

bool dynamic_tables(Bits& b, InflateTables& t) {
  t.fixed = false;
  const unsigned lengths = b.take(5) + 257, distances = b.take(5) + 1, code_lengths = b.take(4) + 4;
  if (lengths > 286 || distances > 30) return false;
  std::uint8_t lens[320] = {};
  for (unsigned i = 0; i < code_lengths; ++i) lens[k_code_length_order[i]] = static_cast<std::uint8_t>(b.take(3));
  if (!build(t.code_lengths, lens, 19, k_code_length_bits, code_length_symbol, true)) return false;
  std::memset(lens, 0, sizeof lens);
  for (unsigned i = 0; i < lengths + distances;) {
    if (b.n < 16) b.refill();
    const std::uint32_t e = b.decode(t.code_lengths.data(), k_code_length_bits);
    if (kind_of(e) == invalid) return false;
    const unsigned s = e >> 16;
    if (s < 16) {
      lens[i++] = static_cast<std::uint8_t>(s);
      continue;
    }
    unsigned repeat = 0;
    std::uint8_t value = 0;
    if (s == 16) {
      if (i == 0) return false;
      value = lens[i - 1];
      repeat = 3 + b.take(2);
    } else if (s == 17) {
      repeat = 3 + b.take(3);
    } else {
      repeat = 11 + b.take(7);
    }
    if (repeat > lengths + distances - i) return false;
    std::memset(lens + i, value, repeat);
    i += repeat;
  }
  if (lens[256] == 0) return false;  // a block must be able to end
  // The distance lengths follow the length lengths directly; move them to their own place.
  std::uint8_t dist_lens[32] = {};
  std::memcpy(dist_lens, lens + lengths, distances);
  if (!build(t.lengths, lens, lengths, k_length_bits, length_symbol, false) ||
      !build(t.distances, dist_lens, distances, k_distance_bits, distance_symbol, false))
    return false;
  make_pairs(t.lengths, k_length_bits);
  return true;
}

enum class BlockEnd { end_of_block, full, truncated, damaged };

// A block's symbols into `out`, on copies of the bit reader and the output
// pointer so they stay in registers.
BlockEnd symbols(Bits& state, const std::uint32_t* lengths, const std::uint32_t* distances, std::uint8_t* begin,
                 std::uint8_t*& out_at, std::uint8_t* out_end) {
  Bits b = state;
  std::uint8_t* out = out_at;
  BlockEnd end = BlockEnd::end_of_block;
  for (;;) {
    // 48 bits are a length code and its extra bits, a distance code and its extra bits.
    if (b.n < 48) {
      b.refill();
      if (b.past_end > 8) {
        end = BlockEnd::truncated;
        break;
      }
    }
    std::uint32_t e = lengths[b.buf & ((1u << k_length_bits) - 1)];
    if (kind_of(e) == pair) {
      out[0] = static_cast<std::uint8_t>(e >> 16);
      if (out_end - out >= 2) {
        out[1] = static_cast<std::uint8_t>(e >> 24);
        out += 2;
        b.buf >>= e & 0xFF;
        b.n -= e & 0xFF;
      } else {
        ++out;  // the second does not fit: only the first code is taken
        b.buf >>= (e >> 8) & 0xF;
        b.n -= (e >> 8) & 0xF;
      }
      if (out == out_end) {
        end = BlockEnd::full;
        break;
      }
      continue;
    }
    e = b.decode(lengths, k_length_bits);
    const Kind kind = kind_of(e);
    if (kind == literal) {
      *out++ = static_cast<std::uint8_t>(e >> 16);
      if (out == out_end) {
        end = BlockEnd::full;
        break;
      }
      continue;
    }
    if (kind != copy) {
      end = kind == end_of_block ? BlockEnd::end_of_block : BlockEnd::damaged;
      break;
    }
    std::size_t len = (e >> 16) + b.extra(e);
    e = b.decode(distances, k_distance_bits);
    if (kind_of(e) != copy) {
      end = BlockEnd::damaged;
      break;
    }
    const std::size_t dist = (e >> 16) + b.extra(e);
    if (dist > static_cast<std::size_t>(out - begin)) {
      end = BlockEnd::damaged;
      break;
    }
    const std::size_t room = static_cast<std::size_t>(out_end - out);
    const std::uint8_t* from = out - dist;
    if (dist >= 8 && room >= len + 8) {
      // Whole eight-byte words, up to seven bytes past the copy's end
      // (written again later); a distance of eight or more never reads a
      // byte this copy has still to write.
      std::uint8_t* to = out;
      std::uint8_t* const stop = out + len;
      do {
        std::memcpy(to, from, 8);
        to += 8, from += 8;
      } while (to < stop);
      out = stop;
      continue;
    }
    if (len > room) len = room;
    if (dist == 1) {
      std::memset(out, out[-1], len);
    } else {
      for (std::size_t i = 0; i < len; ++i) out[i] = from[i];
    }
    out += len;
    if (out == out_end) {
      end = BlockEnd::full;
      break;
    }
  }
  state = b;
  out_at = out;
  return end;
}

}  // namespace

InflateEnd inflate_raw(const std::uint8_t* in, std::size_t in_size, std::uint8_t* out, std::size_t out_size,
                       InflateTables& tables) {
  Bits b{in, in + in_size};
  std::uint8_t* const begin = out;
  std::uint8_t* const out_end = out + out_size;
  // Running out of input shows as zeros that may decode as anything; it is told as running out.
  const auto failed = [&b] { return b.past_end > 0 ? InflateEnd::truncated : InflateEnd::damaged; };
  const auto filled = [&b] { return b.overran() ? InflateEnd::truncated : InflateEnd::full; };
  if (out == out_end) return InflateEnd::full;
  for (;;) {
    const std::uint32_t head = b.take(3);
    const bool last = head & 1;
    const unsigned type = head >> 1;
    if (b.overran()) return InflateEnd::truncated;
    if (type == 0) {
      // Stored: from the next byte boundary; the whole bytes in the buffer go back to the input.
      b.take(b.n & 7);
      const unsigned in_buffer = b.n / 8;
      if (b.past_end > in_buffer) return InflateEnd::truncated;
      b.p -= in_buffer - b.past_end;
      b.buf = 0, b.n = 0, b.past_end = 0;
      if (b.end - b.p < 4) return InflateEnd::truncated;
      const unsigned len = b.p[0] | (b.p[1] << 8), inverse = b.p[2] | (b.p[3] << 8);
      b.p += 4;
      if (len != (~inverse & 0xFFFFu)) return InflateEnd::damaged;
      const std::size_t take = std::min<std::size_t>(len, static_cast<std::size_t>(out_end - out));
      if (static_cast<std::size_t>(b.end - b.p) < take) return InflateEnd::truncated;
      std::memcpy(out, b.p, take);
      out += take;
      b.p += take;
      if (out == out_end) return InflateEnd::full;
    } else {
      if (type == 3) return failed();
      if (!(type == 1 ? fixed_tables(tables) : dynamic_tables(b, tables))) return failed();
      switch (symbols(b, tables.lengths.data(), tables.distances.data(), begin, out, out_end)) {
        case BlockEnd::end_of_block: break;
        case BlockEnd::full: return filled();
        case BlockEnd::truncated: return InflateEnd::truncated;
        case BlockEnd::damaged: return failed();
      }
      if (b.overran()) return InflateEnd::truncated;
    }
    if (last) return InflateEnd::truncated;  // the stream ended before the output was full
  }
}

}  // namespace vv::png
