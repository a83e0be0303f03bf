#pragma once
// Request paths with placeholders ("/api/devices/{id}/commands/{command}"):
// every value goes in as exactly one path segment, percent-encoded in one
// pass, so a value can add no segment, query or further placeholder. A path
// that would keep a placeholder or get an empty value is an error and is never
// sent. Pure logic.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace vv::api {

// The value of a placeholder by its name, or none when there is no value.
using PathValues = std::function<std::optional<std::string>(std::string_view name)>;

enum class PathFill {
  Segment,  // each value percent-encoded as one path segment
  Text,     // values as they stand (a file name or an id that is no path)
};

// A placeholder is "{" + a letter or "_" + letters, digits or "_" + "}"; other
// braces (a JSON argument object) stay as they are.
Result<std::string> fill_path(std::string_view pattern, const PathValues& values,
                              PathFill fill = PathFill::Segment);

// A pattern whose every placeholder takes the one id (a device or session id
// from the server): one percent-encoded segment; an empty id is an error.
Result<std::string> id_path(std::string_view pattern, std::string_view id);

// One value as one path segment: percent_encode, and "." / ".." as the text of
// their encoding, so they cannot climb the path.
std::string path_segment(std::string_view value);

// The error of a path that cannot be filled.
Error missing_path_value(std::string_view name);

}  // namespace vv::api
