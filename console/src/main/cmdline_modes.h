#pragma once
// Sub-commands and test modes answered from the command line.
#include <string>
#include <vector>

namespace vv::main {

void print_package_info();
void run_fps_source(const std::vector<std::wstring>& args);
void run_bench_decode(const std::vector<std::wstring>& args);

}  // namespace vv::main
