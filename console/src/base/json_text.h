#pragma once
// JSON text that comes from outside (server replies, hub records, files): parsed
// with a limit on nesting, because a deeply nested value would later overflow
// the stack of whoever dumps, copies or compares it (those walk it recursively).
#include <cstddef>
#include <optional>
#include <string_view>

#include <nlohmann/json.hpp>

#include "base/result.h"

namespace vv {

inline constexpr std::size_t json_depth_limit = 64;

// Whether no array or object in the text opens deeper than the limit; strings
// are stepped over. Linear and allocation-free, so it runs before the parser.
bool json_depth_ok(std::string_view text, std::size_t limit = json_depth_limit);

// The value, or an error with its Slovenian text: not JSON, or nested deeper
// than json_depth_limit.
Result<nlohmann::json> parse_json(std::string_view text);

// The value, or none for any text parse_json refuses.
std::optional<nlohmann::json> parse_json_or_none(std::string_view text);

}  // namespace vv
