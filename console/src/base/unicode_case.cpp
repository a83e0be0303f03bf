#include "base/unicode_case.h"

#include <algorithm>

namespace vv {
namespace {

struct CaseRun {
  char32_t first, last;
  int stride;  // 1 for every code point in the run, 2 for every other one
  int delta;
};
struct CaseMulti {
  char32_t cp;
  char32_t to[3];  // zero-padded
};
struct CodeRange {
  char32_t first, last;
};

#include "base/unicode_tables.inc"

template <std::size_t N>
bool map_single(const CaseRun (&runs)[N], char32_t cp, char32_t& out) {
  // The runs are sorted by their first code point and do not overlap.
  auto it = std::upper_bound(std::begin(runs), std::end(runs), cp,
                             [](char32_t c, const CaseRun& r) { return c < r.first; });
  if (it == std::begin(runs)) return false;
  --it;
  if (cp > it->last || (cp - it->first) % static_cast<char32_t>(it->stride) != 0) return false;
  out = static_cast<char32_t>(static_cast<long>(cp) + it->delta);
  return true;
}

template <std::size_t N>
const CaseMulti* find_multi(const CaseMulti (&rows)[N], char32_t cp) {
  auto it = std::lower_bound(std::begin(rows), std::end(rows), cp,
                             [](const CaseMulti& r, char32_t c) { return r.cp < c; });
  return it != std::end(rows) && it->cp == cp ? it : nullptr;
}

template <std::size_t N>
bool in_ranges(const CodeRange (&rows)[N], char32_t cp) {
  auto it = std::upper_bound(std::begin(rows), std::end(rows), cp,
                             [](char32_t c, const CodeRange& r) { return c < r.first; });
  return it != std::begin(rows) && cp <= std::prev(it)->last;
}

template <std::size_t R, std::size_t M>
void append_mapped(std::string& out, char32_t cp, const CaseRun (&runs)[R], const CaseMulti (&multi)[M]) {
  if (const CaseMulti* m = find_multi(multi, cp)) {
    for (char32_t c : m->to)
      if (c != 0) append_utf8(out, c);
    return;
  }
  char32_t single = cp;
  map_single(runs, cp, single);
  append_utf8(out, single);
}

template <class F>
std::string map_text(std::string_view text, F append) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 1;
    append(out, utf8_code_point(text, i, len));
    i += len;
  }
  return out;
}

}  // namespace

char32_t utf8_code_point(std::string_view s, std::size_t i, std::size_t& len) {
  len = 1;
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) return b0;
  std::size_t n;
  char32_t cp;
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) { n = 2; cp = b0 & 0x1F; min = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { n = 3; cp = b0 & 0x0F; min = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { n = 4; cp = b0 & 0x07; min = 0x10000; }
  else return 0xFFFD;
  if (i + n > s.size()) return 0xFFFD;
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (b & 0x3F);
  }
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0xFFFD;
  len = n;
  return cp;
}

void append_utf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

void append_upper(std::string& out, char32_t cp) { append_mapped(out, cp, upper_runs, upper_multi); }
void append_lower(std::string& out, char32_t cp) { append_mapped(out, cp, lower_runs, lower_multi); }

std::string unicode_upper(std::string_view utf8) {
  return map_text(utf8, [](std::string& o, char32_t c) { append_upper(o, c); });
}
std::string unicode_lower(std::string_view utf8) {
  return map_text(utf8, [](std::string& o, char32_t c) { append_lower(o, c); });
}

bool is_unicode_letter(char32_t cp) { return in_ranges(letter_ranges, cp); }
bool is_unicode_digit(char32_t cp) { return in_ranges(digit_ranges, cp); }

}  // namespace vv
