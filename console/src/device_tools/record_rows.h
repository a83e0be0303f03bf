#pragma once
// One line of display text per field of a device record as the server's
// device endpoints return it; a field missing from the record is taken from
// its "summary". Pure; an empty text means unknown.
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vv::device_tools {

// The field under key of the record, else of the fallback: "da"/"ne", numbers
// as JSON writes them, texts as they are, arrays and objects as compact JSON.
std::string json_field_text(const nlohmann::json& record, const nlohmann::json& fallback, std::string_view key);

// The text of one comparison row: composed for "os", "hw", "cpu", "ram",
// "disks" and "uptime", else json_field_text with the summary as fallback.
std::string compare_row(const nlohmann::json& record, std::string_view key);

}  // namespace vv::device_tools
