/*
 * Fills a string from the Windows random generator and copies eight such bytes into an integer for
 * the word variant.
 */
#include "base/random.h"

#include <windows.h>
#include <bcrypt.h>

#include <algorithm>
#include <cstring>

namespace vv {

std::string random_bytes(std::size_t n) {
  std::string out(n, '\0');
  // The preferred-generator flag requires a null algorithm handle; a status of zero means success.
  if (BCryptGenRandom(nullptr, reinterpret_cast<PUCHAR>(out.data()), static_cast<ULONG>(n),
                      BCRYPT_USE_SYSTEM_PREFERRED_RNG) != 0)
    std::fill(out.begin(), out.end(), '\0');
  return out;
}

std::uint64_t random_word() {
  const std::string bytes = random_bytes(sizeof(std::uint64_t));
  std::uint64_t word = 0;
  std::memcpy(&word, bytes.data(), sizeof word);
  return word;
}

}  // namespace vv
