#pragma once
// Bulk actions on the devices selected in the device list: a short chain of
// dialogs (the action, its tags or customer, a confirmation naming the
// devices) and one POST "/api/devices/bulk" for all of them. The chain lives
// in the main window's dialog slot.
#include <array>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/dialog.h"

namespace vv::fleet {

struct BulkAction {
  std::string_view caption;     // also the choice's value
  std::string_view word;        // the request's "action"
  std::string_view permission;  // offered only to users who hold it
};
inline constexpr std::array<BulkAction, 6> bulk_action_labels = {{
    {"Dodaj oznake", "addTags", "devices.edit"},
    {"Odstrani oznake", "removeTags", "devices.edit"},
    {"Dodeli stranki", "assignCustomer", "devices.edit"},
    {"Onemogoči", "disable", "devices.edit"},
    {"Omogoči", "enable", "devices.edit"},
    {"Izbriši", "delete", "devices.delete"},
}};

enum class BulkStep { Choose, LoadCustomers, Values, Confirm };

// The chain's state apart from its running reply (held by the slot).
struct BulkFlow {
  BulkStep step = BulkStep::Choose;
  kit::Dialog dialog;
  std::string word;
  nlohmann::json body;
  std::vector<std::string> ids;
  std::vector<std::string> names;
};

// The selected devices of the loaded rows, in list order: ids and names.
std::pair<std::vector<std::string>, std::vector<std::string>> selected_devices(
    const std::vector<nlohmann::json>& rows, const std::set<std::string>& selected_ids);

// The first dialog: the actions the user may run; none when none is permitted.
std::optional<BulkFlow> choose_bulk_flow(std::vector<std::string> ids, std::vector<std::string> names,
                                         const nlohmann::json& user);

// The tags or customer dialog of an action word.
kit::Dialog bulk_values_dialog(std::string_view word, const kit::ChoiceOptions& customers);
// {"action", "customerId" (assignCustomer), "deviceIds", "tags" (tags actions)}.
nlohmann::json build_bulk_body(std::string_view word, const std::vector<std::string>& ids, std::string_view value);
// The confirmation of the built body.
BulkFlow confirm_bulk_action(std::string_view caption, std::string_view word, std::string_view detail,
                             std::vector<std::string> ids, std::vector<std::string> names, nlohmann::json body);
// The words of a tags text, split at white space.
std::vector<std::string> bulk_tags(std::string_view text);
// (all done, toast text) of the server's reply.
std::pair<bool, std::string> bulk_result_text(const nlohmann::json& reply);

inline constexpr const char* bulk_empty_text = "Vpišite vsaj eno oznako.";
inline constexpr const char* bulk_gone_text = "Izbranih naprav ni več na seznamu, zato ni kaj poslati.";

}  // namespace vv::fleet
