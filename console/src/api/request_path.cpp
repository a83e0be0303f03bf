#include "api/request_path.h"

#include "net/url.h"

namespace vv::api {
namespace {

bool name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool name_char(char c) { return name_start(c) || (c >= '0' && c <= '9'); }

// Length of the placeholder name at text[0] == '{', or 0 when none starts there.
std::size_t placeholder_length(std::string_view text) {
  if (text.size() < 3 || text[0] != '{' || !name_start(text[1])) return 0;
  std::size_t i = 2;
  while (i < text.size() && name_char(text[i])) ++i;
  return i < text.size() && text[i] == '}' ? i - 1 : 0;
}

}  // namespace

Error missing_path_value(std::string_view name) {
  return make_error("Zahteva ni poslana: manjka vrednost »" + std::string(name) + "«.");
}

std::string path_segment(std::string_view value) {
  // A lone "." or "..", also written "%2E", is a dot segment to every URL
  // parser and climbs the path. Such a value names nothing: it goes as the
  // text of its encoding, one segment that the server does not find.
  if (value == "." || value == "..") return value.size() == 1 ? "%252E" : "%252E%252E";
  return net::percent_encode(value);
}

Result<std::string> fill_path(std::string_view pattern, const PathValues& values, PathFill fill) {
  std::string out;
  out.reserve(pattern.size() + 16);
  std::size_t i = 0;
  while (i < pattern.size()) {
    const std::size_t n = pattern[i] == '{' ? placeholder_length(pattern.substr(i)) : 0;
    if (n == 0) {
      out.push_back(pattern[i++]);
      continue;
    }
    const std::string_view name = pattern.substr(i + 1, n);
    std::optional<std::string> value = values ? values(name) : std::nullopt;
    if (!value || value->empty()) return missing_path_value(name);
    out += fill == PathFill::Segment ? path_segment(*value) : *value;
    i += n + 2;
  }
  return out;
}

Result<std::string> id_path(std::string_view pattern, std::string_view id) {
  return fill_path(pattern, [id](std::string_view) { return std::optional<std::string>(std::string(id)); });
}

}  // namespace vv::api
