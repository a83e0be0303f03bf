/*
 * Builds the dialog for an action's reply by trying three forms in turn. Rows taken from the reply
 * become a table if the first one is an object; otherwise an object with a text "availability" and
 * an array "options" becomes a wake-up report; whatever is left is written as indented lines. The
 * order matters, because a reply that fits two forms takes the earlier one.
 */
#include "present/result_dialog.h"

#include <vector>

#include "base/json_fields.h"
#include "present/result_text.h"
#include "present/value_text.h"

namespace vv::present {
namespace {

using json = nlohmann::json;

constexpr std::size_t max_result_columns = 8;

std::string provider_caption(const json& option) {
  auto it = option.find("provider");
  if (it == option.end() || !it->is_string()) return {};
  const std::string& p = it->get_ref<const std::string&>();
  if (p == "Router") return "Usmerjevalnik";
  if (p == "NasRelay") return "NAS";
  if (p == "PeerAgent") return "Drug računalnik v omrežju";
  if (p == "LocalNetwork") return "Lokalno omrežje";
  return p;
}

// Needs "options" to be an array and "availability" a text: `reply` is const, so [] on an absent
// key is undefined. The caller checks both.
std::string wake_report(const json& reply) {
  std::vector<std::string> available, unavailable;
  for (const json& option : reply["options"]) {
    if (!option.is_object()) {
      // An entry that is no object still gets a line, so the report has one line per option.
      unavailable.push_back("✗ : ");
      continue;
    }
    std::string line = provider_caption(option) + ": " + json_field_text(option, "explanation");
    if (std::string relay = json_field_text(option, "relayDeviceName"); !relay.empty()) line += " (prek: " + relay + ")";
    if (json_field_text(option, "availability") == "Available") available.push_back("✓ " + line);
    else unavailable.push_back("✗ " + line);
  }
  std::string text = reply["availability"].get<std::string>() == "Available"
                         ? "Računalnik je mogoče prebuditi."
                         : "Računalnika trenutno ni mogoče prebuditi.";
  text += "\n";
  // The available ways come first; within each group the reply's order is kept.
  for (const auto* group : {&available, &unavailable})
    for (const std::string& line : *group) text += "\n" + line;
  if (std::string mac = json_field_text(reply, "primaryMac"); !mac.empty()) text += "\n\nMAC naslov: " + mac;
  return text;
}

}  // namespace

kit::Dialog action_result_text(const std::string& label, const json& reply) {
  std::vector<json> rows;
  if (reply.is_array() || reply.is_object()) rows = reply_rows(reply);
  if (!rows.empty() && rows.front().is_object()) {
    std::vector<std::string> keys;
    // The columns come from the first row alone, in the sorted key order of nlohmann::json. Hidden
    // identifiers don't use up the limit, because only kept keys are counted.
    for (auto it = rows.front().cbegin(); it != rows.front().cend() && keys.size() < max_result_columns; ++it)
      if (!is_uuid_id_field(it.key(), it.value())) keys.push_back(it.key());
    kit::DialogTable table;
    for (const std::string& k : keys) table.columns.push_back(result_key_caption(k));
    for (const json& row : rows) {
      std::vector<std::string> cells;
      for (const std::string& k : keys) {
        auto it = row.is_object() ? row.find(k) : row.end();
        // A missing key or a row that is no object gives empty cells, so every row is as wide as
        // the header.
        cells.push_back(row.is_object() && it != row.end() ? display_text(*it) : std::string());
      }
      table.rows.push_back(std::move(cells));
    }
    kit::Dialog d = kit::dialog_message(label, "");
    d.confirm_label = "Zapri";
    d.table = std::move(table);
    return d;
  }
  if (reply.is_object()) {
    auto availability = reply.find("availability");
    auto options = reply.find("options");
    if (availability != reply.end() && availability->is_string() && options != reply.end() && options->is_array())
      return kit::dialog_message(label, wake_report(reply));
  }
  std::vector<std::string> lines;
  result_json_text(reply, 0, lines);
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + lines[i];
  // A null reply, an empty object or an empty list leaves no text, and the user sees "Narejeno."
  // instead of a blank dialog.
  return kit::dialog_message(label, text.empty() ? "Narejeno." : text);
}

}  // namespace vv::present
