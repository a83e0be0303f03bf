#pragma once
// Reading outside JSON by key: a missing key, a value that is not an object,
// or a value of another type reads as absent, never as an exception.
#include <cstdint>
#include <limits>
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

// A text value in place; null when absent or not a text.
inline const std::string* json_field_string(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* v = json_field(object, key);
  return v && v->is_string() ? &v->get_ref<const std::string&>() : nullptr;
}

// A text value; empty when absent or not a text.
inline std::string json_field_text(const nlohmann::json& object, std::string_view key) {
  const std::string* v = json_field_string(object, key);
  return v ? *v : std::string();
}

// True only for a boolean true.
inline bool json_field_flag(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* v = json_field(object, key);
  return v && v->is_boolean() && v->get<bool>();
}

// An array value; null when absent or not an array.
inline const nlohmann::json* json_field_array(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* v = json_field(object, key);
  return v && v->is_array() ? v : nullptr;
}

// A whole number within the signed 64-bit range; none for a fraction, a
// larger number or anything else.
inline std::optional<std::int64_t> json_whole(const nlohmann::json& value) {
  if (value.is_number_unsigned()) {
    const auto u = value.get<std::uint64_t>();
    if (u > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return std::nullopt;
    return static_cast<std::int64_t>(u);
  }
  if (value.is_number_integer()) return value.get<std::int64_t>();
  return std::nullopt;
}

inline std::optional<std::int64_t> json_field_whole(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* v = json_field(object, key);
  return v ? json_whole(*v) : std::nullopt;
}

// A whole number of zero or more (a size, an offset); none for anything else.
inline std::optional<std::uint64_t> json_field_unsigned(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* v = json_field(object, key);
  if (!v) return std::nullopt;
  if (v->is_number_unsigned()) return v->get<std::uint64_t>();
  if (v->is_number_integer() && v->get<std::int64_t>() >= 0) return static_cast<std::uint64_t>(v->get<std::int64_t>());
  return std::nullopt;
}

// A number of any JSON kind as a double; none when absent or not a number.
inline std::optional<double> json_field_number(const nlohmann::json& object, std::string_view key) {
  const nlohmann::json* v = json_field(object, key);
  if (!v || !v->is_number()) return std::nullopt;
  return v->get<double>();
}

}  // namespace vv
