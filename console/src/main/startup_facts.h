#pragma once
// Pure parts of start-up: the facts it logs and the choices it makes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/product.h"
#include "kit/window_math.h"

namespace vv::main {

inline constexpr const char* architecture = "x64";
inline constexpr const char* build_kind = "izdajna gradnja";

using kit::MonitorRate;
using kit::pick_fastest;

// Names of the KX_ variables and RUVEDIRADORUZ_ADMIN_DATA, in block order; values never.
// Entries are "name=value" as the environment block holds them.
std::vector<std::string> test_variable_names(const std::vector<std::wstring>& entries);

std::string banner_line();
std::string version_line(std::uint32_t pid, std::size_t arg_count);
std::string memory_line(std::uint64_t total_bytes, std::uint64_t free_bytes);
std::string join(const std::vector<std::string>& parts, std::string_view sep);

}  // namespace vv::main
