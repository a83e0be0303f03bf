/*
 * Converts between a device record and the answers of its edit forms. Opening splits the tag list
 * into free text and two consent switches; saving joins them again and adds explicit clear keys
 * for a removed customer or group. A row of the device list takes the same path after it is
 * wrapped to look like a record. The tag split and the tag join must stay each other's
 * counterpart, or saving an untouched form would change the device's tags.
 */
#include "pages/device_edit.h"

#include "base/json_fields.h"
#include "base/utf.h"
#include "pages/action_body.h"

namespace vv::pages {
namespace {

// A missing field becomes null, so the opened form's answers have the same keys for each record.
nlohmann::json copy_of(const nlohmann::json& o, const char* key) {
  const nlohmann::json* v = json_field(o, key);
  return v ? *v : nlohmann::json(nullptr);
}

bool non_empty_text(const nlohmann::json& v) { return v.is_string() && !v.get_ref<const std::string&>().empty(); }

}  // namespace

// Tags ["Pisarna", "Confirm-Connect", "vip"] give the text "Pisarna vip" and confirmConnect true:
// the comparison ignores ASCII case, while the text keeps the tag as written. Elements that are
// not strings are skipped.
nlohmann::json open_device_edit_form(const nlohmann::json& record) {
  const nlohmann::json summary = copy_of(record, "summary");
  nlohmann::json tags = copy_of(summary, "tags");
  bool confirm = false, unattended = false;
  std::string text;
  bool first = true;
  if (tags.is_array()) {
    for (const auto& t : tags) {
      if (!t.is_string()) continue;
      const std::string& tag = t.get_ref<const std::string&>();
      const std::string lower = ascii_lower(tag);
      // The consent tags are the two switches, not part of the text.
      if (lower == confirm_connect_tag) confirm = true;
      else if (lower == unattended_tag) unattended = true;
      else {
        if (!first) text += ' ';
        text += tag;
        first = false;
      }
    }
  }
  // Name, customer, group and tags come from the summary, but the update channel and the MAC come
  // from the record itself.
  return nlohmann::json{{"displayName", copy_of(summary, "displayName")},
                        {"customerId", copy_of(summary, "customerId")},
                        {"groupId", copy_of(summary, "groupId")},
                        {"confirmConnect", confirm},
                        {"unattended", unattended},
                        {"tags", text},
                        {"updateChannel", copy_of(record, "updateChannel")},
                        {"primaryMac", copy_of(record, "primaryMac")}};
}

nlohmann::json device_edit_body(nlohmann::json body, const nlohmann::json& initial) {
  if (!body.is_object()) return body;
  // Cleared means the answer is null now and was a non-empty text before. With customerId "c1" at
  // first and null in the body, clearCustomer is set; a key absent from the body or empty from the
  // start sets nothing.
  const auto cleared = [&](const char* key) {
    const auto it = body.find(key);
    return it != body.end() && it->is_null() && initial.is_object() && initial.contains(key) &&
           non_empty_text(initial[key]);
  };
  if (cleared("customerId")) body["clearCustomer"] = true;
  if (cleared("groupId")) body["clearGroup"] = true;
  // A body without "tags" keeps this part as it is. Otherwise text "a b" with unattended on
  // becomes ["a", "b", "unattended-approved"].
  if (const auto it = body.find("tags"); it != body.end()) {
    nlohmann::json list = nlohmann::json::array();
    if (it->is_string())
      for (std::string& tag : split_words(it->get_ref<const std::string&>())) list.push_back(std::move(tag));
    // The switches are read before they are erased below, as the list depends on them.
    const auto on = [&](const char* key) { return json_field_flag(body, key); };
    if (on("unattended")) list.push_back(unattended_tag);
    if (on("confirmConnect")) list.push_back(confirm_connect_tag);
    body["tags"] = std::move(list);
    body.erase("confirmConnect");
    body.erase("unattended");
  }
  return body;
}

std::string form_answer_value(const std::vector<std::pair<std::string, std::string>>& pairs, std::string_view value) {
  for (const auto& [v, caption] : pairs)
    if (v == value) return caption;
  return std::string(value);
}

const nlohmann::json* device_list_edit_row(std::span<const nlohmann::json> rows, const std::set<std::string>& selected_ids,
                                           const std::optional<std::string>& current_row_id) {
  // Two or more ticked devices count like none: the current row is used.
  const std::optional<std::string> id = selected_ids.size() == 1 ? std::optional(*selected_ids.begin()) : current_row_id;
  if (!id) return nullptr;
  for (const nlohmann::json& row : rows) {
    if (!row.is_object()) continue;
    // The result points into the caller's rows and is valid only as long as they are.
    const auto it = row.find("id");
    if (it != row.end() && it->is_string() && it->get_ref<const std::string&>() == *id) return &row;
  }
  return nullptr;
}

nlohmann::json record_of_list_row(const nlohmann::json& row) {
  if (!row.is_object()) return nullptr;
  nlohmann::json record = row;
  // The unwrapped fields stay at the top too, because open_device_edit_form reads the update
  // channel and the MAC there and the rest from the summary.
  record["summary"] = row;
  return record;
}

}  // namespace vv::pages
