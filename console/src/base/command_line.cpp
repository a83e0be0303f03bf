/*
 * Builds one command line from a program and its arguments, leaving plain arguments unquoted.
 */
#include "base/command_line.h"

namespace vv {

std::wstring quote_argument(std::wstring_view arg) {
  // An empty argument must go on to be quoted, as it would otherwise vanish from the line.
  if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring_view::npos) return std::wstring(arg);
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes count only before a quote: double them there, and escape the quote.
    out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
    backslashes = 0;
    out.push_back(c);
  }
  out.append(backslashes * 2, L'\\');
  out.push_back(L'"');
  return out;
}

std::wstring command_line(std::wstring_view program, const std::vector<std::wstring>& args) {
  std::wstring out = L"\"" + std::wstring(program) + L"\"";
  for (const auto& a : args) out += L" " + quote_argument(a);
  return out;
}

}  // namespace vv
