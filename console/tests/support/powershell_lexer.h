/*
 * Scans the script once, byte by byte, with a stack of open delimiters whose top decides how the
 * next byte is read. With a double quote on top, bytes are string content and are dropped;
 * otherwise they are code and are copied. A `$(` inside such a string pushes a parenthesis, so its
 * contents are read as code until the match pops it. The scan stops at the first fault, or at the
 * end, where the stack must be empty.
 */
#pragma once
// PowerShell text read as tokens, enough to find a broken quote, brace or
// here-string in a script the console sends: strings and comments blanked out.
#include <string>
#include <string_view>
#include <vector>

namespace vv::testing_support {

// Code with strings and comments blanked out, or the first fault found.
struct Lexed {
  std::string code;
  std::string fault;
};

inline Lexed lex_powershell(std::string_view s) {
  Lexed out;
  std::vector<char> open;  // '{', '(', '[', '"' (a double-quoted string), 'h' (a here-string)
  // An empty fault means success; on a fault, code still holds what was read before it.
  auto fail = [&](std::string why, std::size_t at) {
    out.fault = why + " at byte " + std::to_string(at);
    return out;
  };
  auto closes = [](char c) { return c == '}' ? '{' : c == ')' ? '(' : '['; };
  std::size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    // For `"a $(b "c") d"` the inner quotes open a second string above the parenthesis, and code
    // becomes `$(b "")""`.
    const bool in_dq = !open.empty() && open.back() == '"';
    if (in_dq) {
      if (c == '`') {
        // Skipping the escaped byte keeps an escaped quote from ending the string. At the end of
        // the text this steps past the size, and the string is then reported as unclosed.
        i += 2;
      } else if (c == '"' && i + 1 < s.size() && s[i + 1] == '"') {
        i += 2;
      } else if (c == '"') {
        open.pop_back();
        out.code += "\"\"";
        ++i;
      } else if (c == '$' && i + 1 < s.size() && s[i + 1] == '(') {
        open.push_back('(');
        out.code += "$(";
        i += 2;
      } else {
        ++i;
      }
      continue;
    }
    if (c == '#') {
      while (i < s.size() && s[i] != '\n') ++i;
    } else if (c == '<' && i + 1 < s.size() && s[i + 1] == '#') {
      // The search starts after both opening bytes, so `<#>` does not close itself.
      const std::size_t end = s.find("#>", i + 2);
      if (end == std::string_view::npos) return fail("unclosed block comment", i);
      i = end + 2;
    } else if (c == '@' && i + 2 < s.size() && (s[i + 1] == '\'' || s[i + 1] == '"') && s[i + 2] == '\n') {
      const std::string closing = std::string("\n") + s[i + 1] + "@";
      // Starting at the header's own newline lets an empty here-string match, as that newline also
      // begins the closing mark.
      const std::size_t end = s.find(closing, i + 2);
      if (end == std::string_view::npos) return fail("unclosed here-string", i);
      out.code += "''";
      i = end + closing.size();
    } else if (c == '\'') {
      std::size_t j = i + 1;
      for (;; ++j) {
        if (j >= s.size()) return fail("unclosed single quote", i);
        if (s[j] == '\'') {
          // A doubled quote is a literal one, so `'it''s'` is one string.
          if (j + 1 < s.size() && s[j + 1] == '\'') {
            ++j;
            continue;
          }
          break;
        }
      }
      out.code += "''";
      i = j + 1;
    } else if (c == '"') {
      open.push_back('"');
      ++i;
    } else if (c == '`') {
      // An escaped brace or quote must not reach the stack; the space keeps its neighbours apart.
      out.code += ' ';
      i += 2;
    } else if (c == '{' || c == '(' || c == '[') {
      open.push_back(c);
      out.code += c;
      ++i;
    } else if (c == '}' || c == ')' || c == ']') {
      // In `{(}` the brace meets a parenthesis on top, which gives "unbalanced } at byte 2".
      if (open.empty() || open.back() != closes(c)) return fail(std::string("unbalanced ") + c, i);
      open.pop_back();
      out.code += c;
      ++i;
    } else {
      out.code += c;
      ++i;
    }
  }
  // Only the innermost opener is named, and the position is the end of the text.
  if (!open.empty()) return fail(std::string("unclosed ") + open.back(), s.size());
  return out;
}

}  // namespace vv::testing_support
