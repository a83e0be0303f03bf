/*
 * Wraps HMAC-SHA1, SHA-256 and the system's random generator in calls that take views and return
 * digests by value, with no state between calls.
 */
#include "rtc/crypto.h"

#include <windows.h>

#include <bcrypt.h>
#include <mbedtls/md.h>
#include <mbedtls/sha256.h>

#include <cstring>

namespace vv::rtc {

std::array<std::uint8_t, 20> hmac_sha1(std::string_view key, std::string_view data) {
  std::array<std::uint8_t, 20> out{};
  (void)mbedtls_md_hmac(mbedtls_md_info_from_type(MBEDTLS_MD_SHA1), reinterpret_cast<const unsigned char*>(key.data()),
                        key.size(), reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data());
  return out;
}

// The final 0 in the call selects SHA-256; 1 would give SHA-224.
std::array<std::uint8_t, 32> sha256(std::string_view data) {
  std::array<std::uint8_t, 32> out{};
  (void)mbedtls_sha256_ret(reinterpret_cast<const unsigned char*>(data.data()), data.size(), out.data(), 0);
  return out;
}

void random_bytes(std::uint8_t* out, std::size_t n) {
  // The preferred-generator flag requires a null algorithm handle, so no provider is opened.
  if (BCryptGenRandom(nullptr, out, static_cast<ULONG>(n), BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
    std::memset(out, 0, n);
}

}  // namespace vv::rtc
