#pragma once
// The texts every page shows for JSON values read by key: booleans as "da"/"ne",
// a few status words in Slovenian, times in local time, arrays joined with ", ",
// records by name or a short summary, sizes in steps of 1024. Pure: a value of an
// unexpected kind gives an empty text or nothing, never a failure.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vv::present {

std::string display_text(const nlohmann::json& value);
// Scalars as they stand (no status words, no time conversion).
std::string plain_value_text(const nlohmann::json& value);
// A value as a form field holds it: JSON text of numbers and booleans.
std::string value_text(const nlohmann::json& value);

// The next "{caption}: {text}" part of an object summary from `it` on, or nothing.
std::optional<std::string> next_summary_part(nlohmann::json::const_iterator& it, nlohmann::json::const_iterator end);

// "company", "customer" and the third key, non-empty texts only, joined with " · ".
std::string customer_label(const nlohmann::json& record, std::string_view third_key);

std::string size_text(double bytes);
// Rounded to a whole number, halves away from zero, written out in full: a value
// past every integer type still reads as itself.
std::string whole_text(double v);

// Integers plainly; doubles as the shortest text that reads back, ".0" after whole values.
std::string number_text(const nlohmann::json& number);

// Host (ASCII lower case) and port of an http(s) server address.
std::optional<std::pair<std::string, std::uint16_t>> server_host(std::string_view address);

// Standard alphabet; every other character is skipped, leftover bits dropped.
std::vector<std::uint8_t> decode_base64(std::string_view text);

std::string string_elements(const nlohmann::json& array);
std::optional<std::string> record_name(const nlohmann::json& record);
std::optional<std::string> summary_name(const nlohmann::json& record);
// The reply itself when it is an array, else its "items", else its "rows".
std::vector<nlohmann::json> reply_rows(const nlohmann::json& reply);

// The one rule for comparing typed texts with names: Unicode lower case, č/š/ž
// as c/s/z, anything but letters and digits as a space, single spaces.
std::string fold_for_search(std::string_view text);

}  // namespace vv::present
