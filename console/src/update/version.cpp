/*
 * Checks the form of version texts and orders them by number, not by character. Parsing is more
 * lenient than the form check and never fails, so a comparison gives an answer for any text: 1.10
 * is newer than 1.9, and 1.2 equals 1.2.0.
 */
#include "update/version.h"

#include <algorithm>

namespace vv::update {

bool is_valid_version(std::string_view text) {
  int parts = 1, digits = 0;
  for (char c : text) {
    if (c == '.') {
      if (digits == 0 || ++parts > 4) return false;
      digits = 0;
    } else if (c >= '0' && c <= '9') {
      if (++digits > 5) return false;
    } else {
      return false;
    }
  }
  return digits > 0;
}

std::vector<std::uint64_t> parse_version(std::string_view text) {
  std::vector<std::uint64_t> out;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = std::min(text.find('.', start), text.size());
    std::string_view piece = text.substr(start, end - start);
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    std::uint64_t v = 0;
    bool ok = !piece.empty();
    for (char c : piece) {
      // The limit is tested before multiplying, so v cannot wrap; a number above UINT64_MAX makes
      // the whole piece 0.
      if (c < '0' || c > '9' || v > (UINT64_MAX - (c - '0')) / 10) { ok = false; break; }
      v = v * 10 + static_cast<std::uint64_t>(c - '0');
    }
    // A bad piece still takes its place, keeping later parts aligned; an empty text gives one 0.
    out.push_back(ok ? v : 0);
    if (end == text.size()) break;
    start = end + 1;
  }
  return out;
}

bool is_newer_than(std::string_view text, std::string_view base) {
  const auto a = parse_version(text), b = parse_version(base);
  for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    const std::uint64_t x = i < a.size() ? a[i] : 0, y = i < b.size() ? b[i] : 0;
    if (x != y) return x > y;
  }
  return false;
}

bool is_newer(std::string_view text) { return is_newer_than(text, program_version); }

}  // namespace vv::update
