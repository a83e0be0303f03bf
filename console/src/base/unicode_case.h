#pragma once
// Unicode case mapping and letter/digit tests on UTF-8 texts, from generated
// tables (scripts/gen/unicode_tables.py). Free of system headers, so the same
// rule holds for every page and for every test.
#include <cstddef>
#include <string>
#include <string_view>

#include "base/utf.h"  // the UTF-8 decoding and encoding these build on

namespace vv {

// Full mappings: one character may become several (ß → SS, İ → i̇).
void append_upper(std::string& out, char32_t cp);
void append_lower(std::string& out, char32_t cp);
std::string unicode_upper(std::string_view utf8);
std::string unicode_lower(std::string_view utf8);

bool is_unicode_letter(char32_t cp);  // alphabetic
bool is_unicode_digit(char32_t cp);   // numeric

}  // namespace vv
