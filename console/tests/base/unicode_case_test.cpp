/*
 * Checks case conversion of whole UTF-8 strings and the sorting of single code points into
 * letters, digits and neither. The conversions may change a text's length, so callers cannot
 * convert in place or reuse byte offsets.
 */
#include <gtest/gtest.h>

#include "base/unicode_case.h"

namespace vv {
namespace {

TEST(UnicodeCase, FullMappingsOnUtf8) {
  struct Case {
    const char* in;
    const char* upper;
    const char* lower;
  } cases[] = {
      {"šolski računalnik", "ŠOLSKI RAČUNALNIK", "šolski računalnik"},
      {"ČŠŽ čšž Ćć Đđ", "ČŠŽ ČŠŽ ĆĆ ĐĐ", "čšž čšž ćć đđ"},
      {"straße", "STRASSE", "straße"},       // one letter becomes two
      {"ﬁx", "FIX", "ﬁx"},                   // a ligature splits
      {"İ", "İ", "i̇"},                        // dotted capital I lowers to i and a combining dot
      {"Ωμέγα", "ΩΜΈΓΑ", "ωμέγα"},
      {"Привет", "ПРИВЕТ", "привет"},
      {"ǅ", "Ǆ", "ǆ"},                         // title case
      {"ǈ x", "Ǉ X", "ǉ x"},
      {"123 _-.", "123 _-.", "123 _-."},
      {"\xFF" "a", "\xEF\xBF\xBD" "A", "\xEF\xBF\xBD" "a"},  // a stray byte becomes U+FFFD
      {"", "", ""},
  };
  // Each mapping starts from the original input, since upper and lower do not undo each other:
  // "straße" becomes "STRASSE", which no longer holds the ß.
  for (const auto& c : cases) {
    EXPECT_EQ(unicode_upper(c.in), c.upper) << c.in;
    EXPECT_EQ(unicode_lower(c.in), c.lower) << c.in;
  }
}

TEST(UnicodeCase, LettersAndDigits) {
  // Digit is wider than 0 to 9: the Arabic-Indic three and the superscript two count.
  struct Case {
    char32_t cp;
    bool letter, digit;
  } cases[] = {
      {U'a', true, false}, {U'Ž', true, false}, {U'ж', true, false}, {U'中', true, false},
      {U'7', false, true}, {U'٣', false, true}, {U'²', false, true},  {U' ', false, false},
      {U'-', false, false}, {U'€', false, false}, {U'·', false, false}, {0x10FFFF, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(is_unicode_letter(c.cp), c.letter) << static_cast<std::uint32_t>(c.cp);
    EXPECT_EQ(is_unicode_digit(c.cp), c.digit) << static_cast<std::uint32_t>(c.cp);
  }
}

}  // namespace
}  // namespace vv
