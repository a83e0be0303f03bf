#pragma once
// The device edit forms "Uredi …" and "Napredno …": the answers they open
// with, the extra keys of their PUT body and the caption of a pick answer in
// the change list. Pure; the page engine runs the forms.
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace vv::pages {

inline constexpr const char* confirm_connect_tag = "confirm-connect";
inline constexpr const char* unattended_tag = "unattended-approved";

// The initial answers of both forms from the device page's record (null: no record).
nlohmann::json open_device_edit_form(const nlohmann::json& record);

// The rules of PUT "/api/devices/{dev}" applied to a body built from the
// form's answers: "clearCustomer"/"clearGroup" when a customer or group was
// removed, the tags text as a list with the consent tags last, and the two
// switches taken out.
nlohmann::json device_edit_body(nlohmann::json body, const nlohmann::json& initial);

// The caption of the first (value, caption) pair whose value is the text; else the text.
std::string form_answer_value(const std::vector<std::pair<std::string, std::string>>& pairs, std::string_view value);

// The row the device list's "Uredi" edits: the single ticked device, else the
// current row; none when that device has left the list.
const nlohmann::json* device_list_edit_row(std::span<const nlohmann::json> rows, const std::set<std::string>& selected_ids,
                                           const std::optional<std::string>& current_row_id);
// A list row read as the device page's record: the row is its own "summary".
nlohmann::json record_of_list_row(const nlohmann::json& row);

}  // namespace vv::pages
