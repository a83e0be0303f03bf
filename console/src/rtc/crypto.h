#pragma once
// The few cryptographic primitives the direct path's own code needs, all from
// Mbed TLS, and the system's random generator.
#include <array>
#include <cstdint>
#include <string_view>

namespace vv::rtc {

std::array<std::uint8_t, 20> hmac_sha1(std::string_view key, std::string_view data);
std::array<std::uint8_t, 32> sha256(std::string_view data);
// BCryptGenRandom; fills with zeros only if the system generator fails.
void random_bytes(std::uint8_t* out, std::size_t n);

}  // namespace vv::rtc
