/*
 * Maps case and tests for letters and digits by binary search in sorted tables. A text is decoded
 * one code point at a time; each is looked up first among the mappings to several characters, then
 * in the runs, and is appended unchanged when neither has it. Invalid bytes come out as U+FFFD,
 * because the decoder reports them that way.
 */
#include "base/unicode_case.h"

#include <algorithm>

namespace vv {
namespace {

// A stretch of code points, both ends included, that share one signed distance to their mapping.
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
  // The search gives the first run that starts after cp, so the only candidate is the one before
  // it.
  if (it == std::begin(runs)) return false;
  --it;
  // In a run starting at 0x100 with stride 2, 0x102 has remainder 0 and is mapped, while 0x101 has
  // remainder 1 and is not.
  if (cp > it->last || (cp - it->first) % static_cast<char32_t>(it->stride) != 0) return false;
  out = static_cast<char32_t>(static_cast<long>(cp) + it->delta);
  return true;
}

template <std::size_t N>
const CaseMulti* find_multi(const CaseMulti (&rows)[N], char32_t cp) {
  // The rows must be sorted by cp for this search to find them.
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
  // This table is asked first, so a code point present in both gets its full mapping.
  if (const CaseMulti* m = find_multi(multi, cp)) {
    for (char32_t c : m->to)
      if (c != 0) append_utf8(out, c);
    return;
  }
  char32_t single = cp;
  // On a miss single keeps the value cp, which is why the result can be ignored.
  map_single(runs, cp, single);
  append_utf8(out, single);
}

template <class F>
std::string map_text(std::string_view text, F append) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 1;
    // The call sets len to at least 1, even for a stray byte, so the loop moves on.
    append(out, utf8_code_point(text, i, len));
    i += len;
  }
  return out;
}

}  // namespace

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
