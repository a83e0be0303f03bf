/*
 * Converts between a device record and the flat form that edits it. On opening, two consent tags
 * are lifted out of the tag list into their own yes/no fields and the rest become one text; on
 * saving, the text is split and the consent tags are appended again. Clearing a customer or group
 * is sent as an explicit flag, worked out by comparing the body with the initial form.
 */
#include "shell/device_edit.h"

#include "base/utf.h"
#include "shell/palette_logic.h"

namespace vv::shell {
namespace {

bool is_consent_tag(std::string_view tag) {
  const std::string lower = ascii_lower(tag);
  return lower == confirm_connect_tag || lower == unattended_tag;
}

// A missing key and a non-object both give null, so the form can be opened from a partial or null
// record.
nlohmann::json copy_of(const nlohmann::json& o, const char* key) {
  if (!o.is_object()) return nullptr;
  const auto it = o.find(key);
  return it == o.end() ? nlohmann::json(nullptr) : *it;
}

bool non_empty_text(const nlohmann::json& v) { return v.is_string() && !v.get_ref<const std::string&>().empty(); }

}  // namespace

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
      // A consent tag sets its flag and is left out of the text, whatever its ASCII case;
      // otherwise saving would append it a second time.
      if (lower == confirm_connect_tag) confirm = true;
      if (lower == unattended_tag) unattended = true;
      if (is_consent_tag(tag)) continue;
      if (!first) text += ' ';
      text += tag;
      first = false;
    }
  }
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
  // Cleared means null now and non-empty text before: customerId "c1" turned to null sets
  // clearCustomer, while a null that was null or "" before sets nothing.
  const auto cleared = [&](const char* key) {
    const auto it = body.find(key);
    return it != body.end() && it->is_null() && initial.is_object() && initial.contains(key) &&
           non_empty_text(initial[key]);
  };
  if (cleared("customerId")) body["clearCustomer"] = true;
  if (cleared("groupId")) body["clearGroup"] = true;
  // The flags are folded into the tag list and then erased: "lab front" with unattended true
  // becomes lab, front and the unattended tag.
  if (const auto it = body.find("tags"); it != body.end()) {
    nlohmann::json list = nlohmann::json::array();
    if (it->is_string())
      for (std::string& tag : split_white(it->get_ref<const std::string&>())) list.push_back(std::move(tag));
    const auto on = [&](const char* key) {
      const auto f = body.find(key);
      return f != body.end() && f->is_boolean() && f->get<bool>();
    };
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

std::vector<std::string> split_white(std::string_view text) {
  std::vector<std::string> out;
  const std::string collapsed = collapse_white(text);
  std::size_t start = 0;
  // For "a bc" the first space is at 1, giving "a" and start 2; with no further space end becomes
  // 4, giving "bc", and start 5 ends the loop.
  while (start < collapsed.size()) {
    std::size_t end = collapsed.find(' ', start);
    if (end == std::string::npos) end = collapsed.size();
    out.push_back(collapsed.substr(start, end - start));
    start = end + 1;
  }
  return out;
}

}  // namespace vv::shell
