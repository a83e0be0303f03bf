#include "main/cmdline_modes.h"

namespace vv::main {

// Not built yet.
void print_package_info() {}
void run_fps_source(const std::vector<std::wstring>&) {}
void run_bench_decode(const std::vector<std::wstring>&) {}

}  // namespace vv::main
