#include "present/white_space.h"

#include "base/utf.h"

namespace vv::present {
namespace {

bool is_white(char32_t c) {
  return c == U' ' || (c >= 0x09 && c <= 0x0D) || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F || c == 0x3000;
}

}  // namespace

std::string trim_white(std::string_view text) {
  std::size_t begin = 0, end = text.size();
  while (begin < end) {
    std::size_t len = 1;
    const char32_t c = utf8_code_point(text, begin, len);
    if (!is_white(c)) break;
    begin += len;
  }
  // Walk back over whole characters: find the last non-white one from the front.
  std::size_t last_end = begin;
  for (std::size_t i = begin; i < end;) {
    std::size_t len = 1;
    const char32_t c = utf8_code_point(text, i, len);
    i += len;
    if (!is_white(c)) last_end = i;
  }
  return std::string(text.substr(begin, last_end - begin));
}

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
