/*
 * Scans the raw text for nesting depth before the JSON library builds a value, then parses with
 * exceptions switched off and turns a refusal into an error Result. The optional variant goes
 * through the same path and drops the error.
 */
#include "base/json_text.h"

#include <string>

namespace vv {

bool json_depth_ok(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (in_string) {
      // The byte after a backslash is skipped, so an escaped quote does not end the string.
      if (c == '\\') ++i;
      else if (c == '"') in_string = false;
      continue;
    }
    switch (c) {
      case '"': in_string = true; break;
      case '[':
      case '{':
        if (++depth > limit) return false;
        break;
      case ']':
      case '}':
        // A stray closer is left to the parser; the guard keeps the unsigned depth from wrapping.
        if (depth > 0) --depth;
        break;
      default: break;
    }
  }
  return true;
}

Result<nlohmann::json> parse_json(std::string_view text) {
  if (!json_depth_ok(text))
    return make_error("JSON je gnezden pregloboko (več kot " + std::to_string(json_depth_limit) + " ravni).");
  nlohmann::json value = nlohmann::json::parse(text, nullptr, false);
  if (value.is_discarded()) return make_error("Besedilo ni veljaven JSON.");
  return value;
}

std::optional<nlohmann::json> parse_json_or_none(std::string_view text) {
  auto value = parse_json(text);
  if (!value) return std::nullopt;
  return std::move(value).value();
}

}  // namespace vv
