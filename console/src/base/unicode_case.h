#pragma once
// Unicode case mapping and letter/digit tests on UTF-8 texts, from generated
// tables (scripts/gen/unicode_tables.py). Free of system headers, so the same
// rule holds for every page and for every test.
#include <cstddef>
#include <string>
#include <string_view>

namespace vv {

// Full mappings: one character may become several (ß → SS, İ → i̇).
void append_upper(std::string& out, char32_t cp);
void append_lower(std::string& out, char32_t cp);
std::string unicode_upper(std::string_view utf8);
std::string unicode_lower(std::string_view utf8);

bool is_unicode_letter(char32_t cp);  // alphabetic
bool is_unicode_digit(char32_t cp);   // numeric

// The code point at text[i] and its length; an invalid sequence gives U+FFFD and 1.
char32_t utf8_code_point(std::string_view text, std::size_t i, std::size_t& len);
void append_utf8(std::string& out, char32_t cp);

}  // namespace vv
