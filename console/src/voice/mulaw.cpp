/*
 * Converts between linear samples and bytes made of a sign, a 3-bit exponent and a 4-bit mantissa,
 * all stored inverted. Steps grow with loudness, so the round trip is approximate: 1000 becomes
 * 0xCE and returns as 988.
 */
#include "voice/mulaw.h"

#include <algorithm>

namespace vv::voice {
namespace {

constexpr std::int32_t clip = 32635;
constexpr std::int32_t bias = 0x84;

}  // namespace

std::uint8_t encode_mulaw(std::int16_t sample) {
  const std::uint8_t sign = sample < 0 ? 0x80 : 0;
  std::int32_t m = sample < 0 ? -static_cast<std::int32_t>(sample) : sample;
  // Clipping keeps the sum within 32767, so 0x4000 is the highest bit to test; -32768 is clipped
  // too.
  m = std::min(m, clip) + bias;
  std::uint8_t exponent = 0;
  if (m & 0x4000) exponent = 7;
  else if (m & 0x2000) exponent = 6;
  else if (m & 0x1000) exponent = 5;
  else if (m & 0x800) exponent = 4;
  else if (m & 0x400) exponent = 3;
  else if (m & 0x200) exponent = 2;
  else exponent = (m & 0x100) ? 1 : 0;
  // For 1000, m is 1132, the exponent 3 and the mantissa (1132 >> 6) & 15 = 1.
  const auto mantissa = static_cast<std::uint8_t>((m >> (exponent + 3)) & 0x0F);
  return static_cast<std::uint8_t>(~(sign | (exponent << 4) | mantissa));
}

std::int16_t expand_mulaw(std::uint8_t byte) {
  const std::uint8_t u = static_cast<std::uint8_t>(~byte);
  std::int32_t t = ((u & 0x0F) << 3) + bias;
  t <<= (u >> 4) & 7;
  // Removes the bias that encoding added: 1120 - 132 = 988.
  return static_cast<std::int16_t>((u & 0x80) ? bias - t : t - bias);
}

void encode_mulaw_block(const std::int16_t* samples, std::size_t count, std::string& out) {
  out.reserve(out.size() + count);
  for (std::size_t i = 0; i < count; ++i) out.push_back(static_cast<char>(encode_mulaw(samples[i])));
}

std::string expand_mulaw_block(std::string_view mulaw) {
  std::string pcm(mulaw.size() * 2, '\0');
  for (std::size_t i = 0; i < mulaw.size(); ++i) {
    const auto v = static_cast<std::uint16_t>(expand_mulaw(static_cast<std::uint8_t>(mulaw[i])));
    pcm[2 * i] = static_cast<char>(v & 0xFF);
    pcm[2 * i + 1] = static_cast<char>(v >> 8);
  }
  return pcm;
}

}  // namespace vv::voice
