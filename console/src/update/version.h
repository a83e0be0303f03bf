#pragma once
// Version texts of packages and of installed copies, compared with our own.
#include <cstdint>
#include <string_view>
#include <vector>

#include "base/product.h"

namespace vv::update {

// 1 to 4 parts of 1 to 5 ASCII digits, separated by full stops.
bool is_valid_version(std::string_view text);
// Each piece as a number; an unreadable piece counts as 0.
std::vector<std::uint64_t> parse_version(std::string_view text);
// Newer than the running program, part by part, missing parts counting as 0.
bool is_newer(std::string_view text);
bool is_newer_than(std::string_view text, std::string_view base);

}  // namespace vv::update
