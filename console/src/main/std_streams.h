#pragma once
// Standard output and error of a GUI program: only reachable when redirected.
#include <string_view>

namespace vv::main {

void write_stdout(std::string_view text);
void write_stderr(std::string_view text);

}  // namespace vv::main
