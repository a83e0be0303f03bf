#pragma once
// Typed texts with their white space (Unicode) trimmed or folded.
#include <string>
#include <string_view>

#include "base/utf.h"

namespace vv::present {

// Blanks trimmed at both ends (Unicode white space).
std::string trim_white(std::string_view text);
// The same as a view into the text (base/utf).
using vv::trim_white_view;
// Every run of white space one space, none at the ends.
std::string collapse_white(std::string_view text);

}  // namespace vv::present
