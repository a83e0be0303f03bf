/*
 * Computes SHA-256 over data that arrives in pieces of any length. A State from init carries the
 * chaining words, the bytes of an unfinished block and the count of whole blocks from one update
 * to the next. Whole blocks go to a compression function picked once by a CPU test, with a
 * portable version as the fallback. finish adds the padding, folds in the last block or two and
 * writes the words out as bytes. It uses the State up, so the next message needs a new init.
 */
#include "sha256/sha256.h"

#include <cstring>

#include "sha256/sha256_blocks.h"

#if defined(_MSC_VER)
#include <intrin.h>
#elif defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#endif

namespace vv::sha256 {
namespace {

constexpr std::uint32_t k_initial[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                        0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n must lie in 1..31, since a shift by 32 is undefined; the calls here use 2 to 25.
inline std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

bool cpu_has_sha() {
#if defined(_MSC_VER)
  int r[4];
  __cpuid(r, 0);
  // Leaf 7 holds the SHA bit and may be asked for only when the CPU reports it; beyond the highest
  // leaf the answer can be unrelated data.
  if (r[0] < 7) return false;
  __cpuid(r, 1);
  // Kept in variables because the next query overwrites r. SSSE3 and SSE4.1 count too, as the SHA
  // version also uses their shuffle, align and blend instructions.
  const bool sse41 = (r[2] & (1 << 19)) != 0, ssse3 = (r[2] & (1 << 9)) != 0;
  __cpuidex(r, 7, 0);
  return sse41 && ssse3 && (r[1] & (1 << 29)) != 0;
#elif defined(__x86_64__) || defined(__i386__)
  unsigned a, b, c, d;
  if (__get_cpuid_max(0, nullptr) < 7) return false;
  __cpuid(1, a, b, c, d);
  const bool sse41 = (c & (1u << 19)) != 0, ssse3 = (c & (1u << 9)) != 0;
  __cpuid_count(7, 0, a, b, c, d);
  return sse41 && ssse3 && (b & (1u << 29)) != 0;
#else
  return false;
#endif
}

using BlocksFn = void (*)(std::uint32_t*, const std::uint8_t*, std::size_t);

BlocksFn pick_blocks() {
  // A static local is initialised once, even with several threads, so CPUID is not queried for
  // each block.
  static const BlocksFn fn = cpu_has_sha() ? &compress_blocks_shani : &compress_blocks_portable;
  return fn;
}

}  // namespace

const std::uint32_t round_constants[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

void compress_blocks_portable(std::uint32_t* h, const std::uint8_t* data, std::size_t count) {
  for (; count > 0; --count, data += 64) {
    std::uint32_t w[64];
    // Words are big-endian whatever the CPU: the bytes 61 62 63 80 become 0x61626380. Reading
    // single bytes also means data needs no alignment.
    for (int i = 0; i < 16; ++i)
      w[i] = (std::uint32_t(data[4 * i]) << 24) | (std::uint32_t(data[4 * i + 1]) << 16) |
             (std::uint32_t(data[4 * i + 2]) << 8) | std::uint32_t(data[4 * i + 3]);
    for (int i = 16; i < 64; ++i) {
      const std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    std::uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      const std::uint32_t t1 = hh + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                               round_constants[i] + w[i];
      const std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      // Assigned from the back so that each variable is read before it is overwritten; e takes d +
      // t1 before d changes.
      hh = g; g = f; f = e; e = d + t1; d = c; c = b; b = a; a = t1 + t2;
    }
    h[0] += a; h[1] += b; h[2] += c; h[3] += d; h[4] += e; h[5] += f; h[6] += g; h[7] += hh;
  }
}

State init() {
  State s;
  std::memcpy(s.h.data(), k_initial, sizeof k_initial);
  return s;
}

void compress_block(State& s, const std::uint8_t* block) {
  pick_blocks()(s.h.data(), block, 1);
  ++s.blocks;
}

// Tops up a partly filled block, folds whole blocks straight from the input, then keeps the rest.
// With fill 60 and n 200, 4 bytes complete the block, 192 go as three blocks and 4 stay. On return
// fill is always below 64.
void update(State& s, const void* data, std::size_t n) {
  // An empty view may carry a null pointer, which memcpy must never see.
  if (n == 0) return;
  auto p = static_cast<const std::uint8_t*>(data);
  if (s.fill > 0) {
    const std::size_t take = std::min<std::size_t>(64 - s.fill, n);
    std::memcpy(s.block.data() + s.fill, p, take);
    s.fill += take; p += take; n -= take;
    if (s.fill < 64) return;
    compress_block(s, s.block.data());
    s.fill = 0;
  }
  if (const std::size_t whole = n / 64; whole > 0) {
    pick_blocks()(s.h.data(), p, whole);
    // These blocks bypass compress_block, so the count finish relies on is raised here.
    s.blocks += whole;
    p += whole * 64; n -= whole * 64;
  }
  std::memcpy(s.block.data(), p, n);
  s.fill = n;
}

Digest finish(State& s) {
  // Taken before the padding, which changes both fill and blocks.
  const std::uint64_t bits = (s.blocks * 64 + s.fill) * 8;
  s.block[s.fill++] = 0x80;
  // The length needs the last 8 bytes of a block. A 55-byte message has fill 56 here and fits;
  // with 56 bytes fill is 57 and a second block is needed.
  if (s.fill > 56) {
    std::memset(s.block.data() + s.fill, 0, 64 - s.fill);
    compress_block(s, s.block.data());
    s.fill = 0;
  }
  std::memset(s.block.data() + s.fill, 0, 56 - s.fill);
  for (int i = 0; i < 8; ++i) s.block[56 + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  compress_block(s, s.block.data());
  s.fill = 0;
  Digest d;
  for (int i = 0; i < 8; ++i)
    for (int j = 0; j < 4; ++j) d[4 * i + j] = static_cast<std::uint8_t>(s.h[i] >> (24 - 8 * j));
  return d;
}

Digest digest(std::string_view bytes) {
  State s = init();
  update(s, bytes.data(), bytes.size());
  return finish(s);
}

std::string to_hex(const Digest& d) {
  static const char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(64);
  for (std::uint8_t b : d) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 15]);
  }
  return out;
}

}  // namespace vv::sha256
