/*
 * Makes a guard's label by writing the upper 32 bits of a random word as eight hex digits, leading
 * zeros kept.
 */
#include "base/random.h"
#include "safe_change/guard_scripts.h"

namespace vv::safe_change {

std::string guard_id_text(std::uint32_t word) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string label(8, '0');
  for (int i = 7; i >= 0; --i, word >>= 4) label[static_cast<std::size_t>(i)] = digits[word & 0xF];
  return label;
}

std::string guard_id() { return guard_id_text(static_cast<std::uint32_t>(random_word() >> 32)); }

}  // namespace vv::safe_change
