#pragma once
// G.711 μ-law (ITU-T G.711): 16-bit samples to one byte each and back. Pure.
#include <cstdint>
#include <string>
#include <string_view>

namespace vv::voice {

std::uint8_t encode_mulaw(std::int16_t sample);
std::int16_t expand_mulaw(std::uint8_t byte);

// Appends one μ-law byte per sample.
void encode_mulaw_block(const std::int16_t* samples, std::size_t count, std::string& out);
// The samples of a μ-law block as 16-bit little-endian PCM bytes.
std::string expand_mulaw_block(std::string_view mulaw);

}  // namespace vv::voice
