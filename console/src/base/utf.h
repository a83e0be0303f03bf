#pragma once
// UTF-8 <-> UTF-16 without the system: paths are always built from wide strings.
#include <string>
#include <string_view>

namespace vv {

// Invalid input is replaced by U+FFFD in both directions.
std::wstring widen(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

bool is_valid_utf8(std::string_view text);
// Invalid bytes become U+FFFD, in one allocation of exactly the result's size.
std::string to_valid_utf8(std::string_view text);
// At most max_bytes of the text's beginning or end, cut where no character
// (valid UTF-8 or not) is split: for texts kept short before they are repaired.
std::string_view utf8_head(std::string_view text, std::size_t max_bytes);
std::string_view utf8_tail(std::string_view text, std::size_t max_bytes);
// The first max_chars characters of the text (a stray byte counts as one).
std::string_view utf8_head_chars(std::string_view text, std::size_t max_chars);
// At most max_units UTF-16 units of the text's beginning, a surrogate pair kept whole.
std::wstring_view utf16_head(std::wstring_view text, std::size_t max_units);

// Length in bytes of the UTF-8 sequence starting at text[i] (1 for a stray byte).
std::size_t utf8_char_len(std::string_view text, std::size_t i);
// The code point at text[i] and its length; an invalid sequence gives U+FFFD and 1.
char32_t utf8_code_point(std::string_view text, std::size_t i, std::size_t& len);
void append_utf8(std::string& out, char32_t cp);

// ASCII-only lower-casing; other bytes are copied.
std::string ascii_lower(std::string_view text);
// Equal when A-Z and a-z are taken as the same; other bytes compare exactly.
bool equal_ascii_case(std::string_view a, std::string_view b);

// White space trimmed at both ends (ASCII blanks, tabs and line breaks).
std::string trim_blanks(std::string_view text);

// Unicode White_Space: U+0009 to U+000D, U+0020, U+0085, U+00A0, U+1680,
// U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F and U+3000.
bool is_white_space(char32_t c);
// Unicode white space trimmed at both ends, as a view into the text: no copy,
// and the end is found from the back, so long lines cost only their blanks.
std::string_view trim_white_view(std::string_view text);

}  // namespace vv
