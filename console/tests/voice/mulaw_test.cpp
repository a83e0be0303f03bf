// G.711 μ-law against a reference made here from the standard's segment table:
// eight segments of sixteen equal steps, each segment's step twice the last,
// on the magnitude biased by 132 and clipped at 32,635.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "voice/mulaw.h"

namespace vv::voice {
namespace {

struct Interval {
  std::int32_t low = 0, high = 0;  // biased magnitude, [low, high)
};

// The decision interval of every 7-bit magnitude code (segment << 4 | step).
std::array<Interval, 128> decision_table() {
  std::array<Interval, 128> t{};
  for (int segment = 0; segment < 8; ++segment) {
    const std::int32_t start = 128 << segment, step = 8 << segment;
    for (int i = 0; i < 16; ++i) t[segment * 16 + i] = {start + i * step, start + (i + 1) * step};
  }
  return t;
}

std::uint8_t reference_encode(std::int32_t sample) {
  static const auto table = decision_table();
  const bool negative = sample < 0;
  const std::int32_t biased = std::min(negative ? -sample : sample, 32635) + 132;
  for (int code = 0; code < 128; ++code)
    if (biased >= table[code].low && biased < table[code].high)
      return static_cast<std::uint8_t>(0xFF ^ ((negative ? 0x80 : 0) | code));
  ADD_FAILURE() << "no interval holds " << biased;
  return 0;
}

// The reconstruction level: the middle of the code's interval, less the bias.
std::int32_t reference_expand(std::uint8_t byte) {
  static const auto table = decision_table();
  const std::uint8_t u = static_cast<std::uint8_t>(byte ^ 0xFF);
  const Interval in = table[u & 0x7F];
  const std::int32_t level = (in.low + in.high) / 2 - 132;
  return (u & 0x80) ? -level : level;
}

TEST(MuLaw, EverySixteenBitSampleEncodesAsTheTableSays) {
  int mismatches = 0;
  for (std::int32_t s = -32768; s <= 32767; ++s) {
    const std::uint8_t got = encode_mulaw(static_cast<std::int16_t>(s)), want = reference_encode(s);
    if (got != want && ++mismatches <= 5) ADD_FAILURE() << s << ": " << int(got) << " != " << int(want);
  }
  EXPECT_EQ(mismatches, 0);
}

TEST(MuLaw, EveryByteExpandsToItsLevel) {
  for (int b = 0; b < 256; ++b) EXPECT_EQ(expand_mulaw(static_cast<std::uint8_t>(b)), reference_expand(b)) << b;
}

TEST(MuLaw, TheKnownPoints) {
  EXPECT_EQ(encode_mulaw(0), 0xFF);
  EXPECT_EQ(encode_mulaw(-1), 0x7F);
  EXPECT_EQ(encode_mulaw(32767), 0x80);
  EXPECT_EQ(encode_mulaw(32635), 0x80);
  EXPECT_EQ(encode_mulaw(-32768), 0x00);
  EXPECT_EQ(expand_mulaw(0xFF), 0);
  EXPECT_EQ(expand_mulaw(0x7F), 0);
  EXPECT_EQ(expand_mulaw(0x80), 32124);
  EXPECT_EQ(expand_mulaw(0x00), -32124);
}

TEST(MuLaw, BlocksEncodeAndExpandSampleBySample) {
  const std::int16_t samples[] = {0, -1, 1000, -1000, 32767};
  std::string mulaw = "x";
  encode_mulaw_block(samples, 5, mulaw);
  ASSERT_EQ(mulaw.size(), 6u);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(static_cast<std::uint8_t>(mulaw[i + 1]), encode_mulaw(samples[i]));
  const std::string pcm = expand_mulaw_block(mulaw.substr(1));
  ASSERT_EQ(pcm.size(), 10u);
  for (int i = 0; i < 5; ++i) {
    const auto v = static_cast<std::int16_t>(static_cast<std::uint8_t>(pcm[2 * i]) |
                                             (static_cast<std::uint8_t>(pcm[2 * i + 1]) << 8));
    EXPECT_EQ(v, expand_mulaw(encode_mulaw(samples[i])));
  }
}

}  // namespace
}  // namespace vv::voice
