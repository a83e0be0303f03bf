#pragma once
// Pure parts of the command-line test modes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vv::main {

inline constexpr std::size_t bench_file_limit = 268435456;  // 256 MiB
inline constexpr std::size_t bench_record_limit = 67108864;  // 64 MiB
inline constexpr std::size_t bench_max_records = 65536;

// Access units of a benchmark file (length-prefixed records), or none when malformed.
std::optional<std::vector<std::string_view>> split_bench_records(std::string_view file);
// Seconds of "--fps-source": an unsigned decimal with an optional plus sign, else 30.
std::uint64_t fps_source_seconds(std::string_view arg);
// The one JSON line of "--package-info", with its line feed.
std::string package_info_line();

}  // namespace vv::main
