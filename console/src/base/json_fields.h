#pragma once
// Reading outside JSON by key: a missing key, a value that is not an object,
// or a value of another type reads as absent, never as an exception.
#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vv {

// The value under the key of an object; null for anything else.
inline const nlohmann::json* json_field(const nlohmann::json& object, std::string_view key) {
  if (!object.is_object()) return nullptr;
  auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

// A text value; empty when absent or not a text.
inline std::string json_field_text(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* v = json_field(object, key);
  return v && v->is_string() ? v->get<std::string>() : std::string();
}

// A number of any JSON kind as a double; none when absent or not a number.
inline std::optional<double> json_field_number(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* v = json_field(object, key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

}  // namespace vv
