#include "present/white_space.h"

#include <gtest/gtest.h>

namespace vv::present {
namespace {

// ASCII blanks and Unicode white space go at both ends; a stray byte is never
// white space, even one that ends a white space character's encoding.
TEST(TrimWhite, Ends) {
  const struct {
    std::string_view text, want;
  } cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"  a b \r\n", "a b"},
      {"\xC2\xA0\xE3\x80\x80" "a\xE2\x80\xAF\xC2\x85", "a"},
      {"\x85" "a\xA0", "\x85" "a\xA0"},
      {"a \xE3\x80", "a \xE3\x80"},
      {"\xE2\x80\xA8 \xC4\x8D\t", "\xC4\x8D"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(trim_white_view(c.text), c.want) << c.text;
    EXPECT_EQ(trim_white(c.text), c.want) << c.text;
  }
}

}  // namespace
}  // namespace vv::present
