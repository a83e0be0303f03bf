/*
 * Splits a benchmark file into length-prefixed records, reads a duration and builds a JSON line.
 * None of it touches files or streams; the callers read the bytes and write the result. The
 * records are views into the given buffer, which must outlive them.
 */
#include "main/bench_file.h"

#include <nlohmann/json.hpp>

#include "main/startup_facts.h"
#include "update/package_archive.h"

namespace vv::main {

std::optional<std::vector<std::string_view>> split_bench_records(std::string_view file) {
  if (file.empty() || file.size() > bench_file_limit) return std::nullopt;
  std::vector<std::string_view> records;
  std::size_t pos = 0;
  while (pos < file.size()) {
    if (file.size() - pos < 4 || records.size() == bench_max_records) return std::nullopt;
    const auto b = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<std::uint8_t>(file[pos + i])); };
    // The length is little-endian: bytes 05 01 00 00 give 5 + 256 = 261. Going through uint8_t
    // keeps bytes from 0x80 up from sign-extending into the higher bits.
    const std::uint32_t n = b(0) | (b(1) << 8) | (b(2) << 16) | (b(3) << 24);
    pos += 4;
    if (n == 0 || n > bench_record_limit || n > file.size() - pos) return std::nullopt;
    records.push_back(file.substr(pos, n));
    pos += n;
  }
  return records;
}

std::uint64_t fps_source_seconds(std::string_view arg) {
  if (!arg.empty() && arg.front() == '+') arg.remove_prefix(1);
  if (arg.empty()) return 30;
  std::uint64_t v = 0;
  for (char c : arg) {
    // Tested before multiplying, so v cannot wrap.
    if (c < '0' || c > '9' || v > (UINT64_MAX - static_cast<std::uint64_t>(c - '0')) / 10) return 30;
    v = v * 10 + static_cast<std::uint64_t>(c - '0');
  }
  return v;
}

std::string package_info_line() {
  const nlohmann::json info{{"architecture", architecture},
                            {"format", update::package_format},
                            {"testOnly", false},
                            {"version", std::string(program_version)}};
  return info.dump() + "\n";
}

}  // namespace vv::main
