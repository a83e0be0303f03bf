#include "present/white_space.h"

#include "base/utf.h"

namespace vv::present {

std::string trim_white(std::string_view text) { return std::string(trim_white_view(text)); }

std::string collapse_white(std::string_view text) {
  std::string out;
  bool pending = false;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t len = 1;
    const char32_t c = utf8_code_point(text, i, len);
    if (is_white_space(c)) {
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
