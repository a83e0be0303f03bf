/*
 * Checks validity, order and parsing separately, because they can disagree: a text may be invalid
 * as a version and still parse as newer.
 */
#include <gtest/gtest.h>

#include "update/version.h"

namespace vv::update {
namespace {

TEST(Version, ValidityAndOrder) {
  struct Case { const char* text; bool valid; bool newer; };
  const Case cases[] = {
      {"1.4.72", true, false},     {"1.4.72.0", true, false}, {"01.4.72", true, false},
      {"1.4.73", true, true},      {"1.5", true, true},       {"1.4.72.1", true, true},
      {"2", true, true},           {"1.4.7", true, false},    {"1.4.100000", false, true},
      {"1.4.7.2.1", false, false}, {"", false, false},        {"1..2", false, false},
      {"1.2.", false, false},      {"1.4.72-beta", false, false}, {"2.0-beta", false, true},
      {"99999.0", true, true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_valid_version(c.text), c.valid) << c.text;
    EXPECT_EQ(is_newer(c.text), c.newer) << c.text;
  }
}

TEST(Version, ParsePieces) {
  // The part x is no number and 18446744073709551616 is 2^64, one too large for 64 bits. Both
  // become 0 and keep their place.
  EXPECT_EQ(parse_version("+1.x.18446744073709551616.7"), (std::vector<std::uint64_t>{1, 0, 0, 7}));
  EXPECT_EQ(parse_version(""), (std::vector<std::uint64_t>{0}));
}

}  // namespace
}  // namespace vv::update
