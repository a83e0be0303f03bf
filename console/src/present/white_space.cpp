#include "present/white_space.h"

#include "base/utf.h"

namespace vv::present {
namespace {

bool is_white(char32_t c) {
  return c == U' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string_view trim_white_view(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end) {
    // ASCII is its own code point: no decoding for it.
    if (const auto b = static_cast<unsigned char>(text[begin]); b < 0x80) {
      if (!is_white(b)) break;
      ++begin;
      continue;
    }
    std::size_t len = 1;
    if (!is_white(utf8_code_point(text, begin, len))) break;
    begin += len;
  }
  while (end > begin) {
    if (const auto b = static_cast<unsigned char>(text[end - 1]); b < 0x80) {
      if (!is_white(b)) break;
      --end;
      continue;
    }
    // The last character starts at the nearest byte that is not a UTF-8
    // continuation byte, at most three back; a stray byte stands alone.
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    std::size_t len = 1;
    const char32_t c = utf8_code_point(text, start, len);
    if (start + len != end) {
      // Not one whole character: the last byte stands alone, and is no blank.
      break;
    }
    if (!is_white(c)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

std::string trim_white(std::string_view text) { return std::string(trim_white_view(text)); }

std::string collapse_white(std::string_view text) {
  std::string out;
  bool pending = false;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 1;
    const char32_t c = utf8_code_point(text, i, len);
    if (is_white(c)) {
      pending = !out.empty();
    } else {
      if (pending) out.push_back(' ');
      pending = false;
      out.append(text.substr(i, len));
    }
    i += len;
  }
  return out;
}

}  // namespace vv::present
