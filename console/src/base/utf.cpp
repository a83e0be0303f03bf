/*
 * Converts between UTF-8 and UTF-16, and checks, repairs, cuts and trims text. The UTF-8 decoding
 * rests on decode_one: for a malformed sequence it reports failure with a length of 1, so a caller
 * replaces or steps over a single byte and resumes at the next. append_utf8 is the encoder for the
 * opposite direction. The functions that return views point into the caller's text, which must
 * outlive them.
 */
#include "base/utf.h"

#include <cstdint>
#include <cstring>

namespace vv {
namespace {

// Decodes one code point at text[i]; returns false for an invalid sequence.
bool decode_one(std::string_view s, std::size_t i, char32_t& cp, std::size_t& len) {
  // The caller guarantees that i is below s.size().
  const auto b0 = static_cast<unsigned char>(s[i]);
  if (b0 < 0x80) { cp = b0; len = 1; return true; }
  std::size_t n;
  // The smallest code point that needs n bytes; a lower result is an overlong form.
  char32_t min;
  if ((b0 & 0xE0) == 0xC0) { n = 2; cp = b0 & 0x1F; min = 0x80; }
  else if ((b0 & 0xF0) == 0xE0) { n = 3; cp = b0 & 0x0F; min = 0x800; }
  else if ((b0 & 0xF8) == 0xF0) { n = 4; cp = b0 & 0x07; min = 0x10000; }
  else { len = 1; return false; }
  // A sequence cut off by the end of the text is invalid, and no byte past the end is read.
  if (i + n > s.size()) { len = 1; return false; }
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) { len = 1; return false; }
    cp = (cp << 6) | (b & 0x3F);
  }
  // C0 80 decodes to 0, below the minimum of 0x80, and ED A0 80 to the surrogate 0xD800; both are
  // refused.
  if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) { len = 1; return false; }
  len = n;
  return true;
}

}  // namespace

char32_t utf8_code_point(std::string_view text, std::size_t i, std::size_t& len) {
  char32_t cp;
  // After a failure cp may be unset or hold half-decoded bits, so it is not used.
  return decode_one(text, i, cp, len) ? cp : 0xFFFD;
}

// Does not check cp: the caller passes a code point up to 0x10FFFF. U+20AC takes the three-byte
// branch and gives E2 82 AC.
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

std::wstring widen(std::string_view s) {
  std::wstring out;
  // Enough for any input: a sequence never yields more units than it has bytes.
  out.reserve(s.size());
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp;
    std::size_t len;
    if (!decode_one(s, i, cp, len)) cp = 0xFFFD;
    i += len;
    if (cp >= 0x10000) {
      // U+1F600 leaves 0xF600: the upper bits 0x3D give D83D, the lower ten bits 0x200 give DE00.
      cp -= 0x10000;
      out.push_back(static_cast<wchar_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<wchar_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<wchar_t>(cp));
    }
  }
  return out;
}

std::string narrow(std::wstring_view w) {
  std::string out;
  // Only a starting size, since one unit can take up to three bytes.
  out.reserve(w.size());
  for (std::size_t i = 0; i < w.size(); ++i) {
    char32_t cp = static_cast<char16_t>(w[i]);
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < w.size()) {
      const char32_t lo = static_cast<char16_t>(w[i + 1]);
      if (lo >= 0xDC00 && lo <= 0xDFFF) {
        // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600; the extra step of i consumes the low
        // half.
        cp = 0x10000 + ((cp - 0xD800) << 10) + (lo - 0xDC00);
        ++i;
      } else {
        // Only the high half is replaced; the unit after it is read on its own in the next round.
        cp = 0xFFFD;
      }
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = 0xFFFD;
    }
    append_utf8(out, cp);
  }
  return out;
}

bool is_valid_utf8(std::string_view s) {
  for (std::size_t i = 0; i < s.size();) {
    // Most text is ASCII: skip it eight bytes at a time.
    while (s.size() - i >= 8) {
      std::uint64_t word;
      std::memcpy(&word, s.data() + i, 8);
      // A set top bit marks a byte outside ASCII; decode_one then takes over until the next run of
      // eight. Copying with memcpy avoids an unaligned read.
      if (word & 0x8080808080808080u) break;
      i += 8;
    }
    if (i == s.size()) break;
    char32_t cp;
    std::size_t len;
    if (!decode_one(s, i, cp, len)) return false;
    i += len;
  }
  return true;
}

std::string to_valid_utf8(std::string_view s) {
  // A replaced byte takes three: measure first, so a large message is never
  // held in a growing copy beside the one it becomes.
  std::size_t size = 0;
  bool valid = true;
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp;
    std::size_t len;
    if (decode_one(s, i, cp, len)) {
      size += len;
    } else {
      size += 3;
      valid = false;
    }
    i += len;
  }
  if (valid) return std::string(s);
  std::string out;
  out.reserve(size);
  // Takes the same steps as the measuring pass, so the reserved size is met exactly.
  for (std::size_t i = 0; i < s.size();) {
    char32_t cp;
    std::size_t len;
    if (decode_one(s, i, cp, len)) out.append(s.substr(i, len));
    else append_utf8(out, 0xFFFD);
    i += len;
  }
  return out;
}

std::string_view utf8_head(std::string_view s, std::size_t max_bytes) {
  if (s.size() <= max_bytes) return s;
  // A character has at most three continuation bytes; a longer run is invalid anyway.
  std::size_t cut = max_bytes;
  // s[cut] is the first byte left out; if it continues a character, the cut moves back to that
  // character's start. For 61 E2 82 AC and a limit of 2, cut goes from 2 to 1 and only 61 stays.
  for (int k = 0; k < 3 && cut > 0 && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80; ++k) --cut;
  return s.substr(0, cut);
}

std::string_view utf8_tail(std::string_view s, std::size_t max_bytes) {
  if (s.size() <= max_bytes) return s;
  std::size_t cut = s.size() - max_bytes;
  // Here the cut moves forward, so a partly included character is dropped and the limit still
  // holds. For E2 82 AC 61 and a limit of 2, cut goes from 2 to 3.
  for (int k = 0; k < 3 && cut < s.size() && (static_cast<unsigned char>(s[cut]) & 0xC0) == 0x80; ++k) ++cut;
  return s.substr(cut);
}

std::string_view utf8_head_chars(std::string_view s, std::size_t max_chars) {
  std::size_t at = 0;
  // Cannot run past the end, because a truncated sequence counts as one byte.
  for (std::size_t n = 0; n < max_chars && at < s.size(); ++n) at += utf8_char_len(s, at);
  return s.substr(0, at);
}

std::wstring_view utf16_head(std::wstring_view s, std::size_t max_units) {
  if (s.size() <= max_units) return s;
  const auto low_surrogate = [](wchar_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
  const auto high_surrogate = [](wchar_t c) { return c >= 0xD800 && c <= 0xDBFF; };
  std::size_t cut = max_units;
  // Steps back only between the two halves of a pair; a lone surrogate is no reason to shorten the
  // text.
  if (cut > 0 && low_surrogate(s[cut]) && high_surrogate(s[cut - 1])) --cut;
  return s.substr(0, cut);
}

std::size_t utf8_char_len(std::string_view s, std::size_t i) {
  char32_t cp;
  std::size_t len;
  // The result can be ignored because len is set on success and on failure.
  decode_one(s, i, cp, len);
  return len;
}

std::string ascii_lower(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return out;
}

bool equal_ascii_case(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Comparing ranges instead of calling tolower keeps the result independent of the locale.
  const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

std::string trim_blanks(std::string_view text) {
  const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; };
  std::size_t b = 0, e = text.size();
  while (b < e && blank(text[b])) ++b;
  while (e > b && blank(text[e - 1])) --e;
  return std::string(text.substr(b, e - b));
}

bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

std::string_view trim_white_view(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  // For a text of nothing but white space begin reaches end, the second loop does not run and the
  // view is empty.
  while (begin < end) {
    // ASCII is its own code point: no decoding for it.
    if (const auto b = static_cast<unsigned char>(text[begin]); b < 0x80) {
      if (!is_white_space(b)) break;
      ++begin;
      continue;
    }
    std::size_t len = 1;
    // An invalid sequence reads as U+FFFD, which is not white space, so trimming stops there.
    if (!is_white_space(utf8_code_point(text, begin, len))) break;
    begin += len;
  }
  while (end > begin) {
    if (const auto b = static_cast<unsigned char>(text[end - 1]); b < 0x80) {
      if (!is_white_space(b)) break;
      --end;
      continue;
    }
    // The last character starts at the nearest byte that is not a UTF-8
    // continuation byte, at most three back; a stray byte stands alone.
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t len = 1;
    const char32_t c = utf8_code_point(text, start, len);
    // For a final U+3000, E3 80 80, start lands on E3 and len is 3, so the check passes and all
    // three bytes go together.
    if (start + len != end) {
      // Not one whole character: the last byte stands alone, and is no blank.
      break;
    }
    if (!is_white_space(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace vv
