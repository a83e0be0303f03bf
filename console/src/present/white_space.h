#pragma once
// Typed texts with their white space (Unicode) trimmed or folded.
#include <string>
#include <string_view>

namespace vv::present {

// Blanks trimmed at both ends (Unicode white space).
std::string trim_white(std::string_view text);
// The same as a view into the text: no copy, and the end is found from the
// back, so long lines cost only their blanks.
std::string_view trim_white_view(std::string_view text);
// Every run of white space one space, none at the ends.
std::string collapse_white(std::string_view text);

}  // namespace vv::present
