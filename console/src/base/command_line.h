#pragma once
// Command lines that CommandLineToArgvW splits back into exactly the arguments
// given: every process the console starts is built through these. Pure.
#include <string>
#include <string_view>
#include <vector>

namespace vv {

// One argument quoted so that CommandLineToArgvW gives it back unchanged.
std::wstring quote_argument(std::wstring_view arg);
// The program in quotes, then each argument quoted as needed.
std::wstring command_line(std::wstring_view program, const std::vector<std::wstring>& args);

}  // namespace vv
