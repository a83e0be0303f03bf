// The signed-in user's record as the server sends it: which actions, menu
// entries and pages its "permissions" allow.
#include <algorithm>

#include "base/json_text.h"
#include "fuzz_input.h"
#include "records/user.h"
#include "pages/page_layout.h"
#include "pages/page_table.h"

using namespace vv;

// Compares the permission rules with a second, plainer reading of the same record, the lambda
// below. Each known name is checked alone and through an action that carries it; then the device
// menu is walked and its items are looked up in their table.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::optional<nlohmann::json> user = parse_json_or_none(fuzz::as_text(data, size));
  if (!user) return 0;
  const auto listed = [&](std::string_view name) {
    if (!user->is_object()) return false;
    const auto it = user->find("permissions");
    // Anything but an array lists nothing, and entries that are not texts are skipped because get
    // would throw on them.
    return it != user->end() && it->is_array() &&
           std::any_of(it->begin(), it->end(), [&](const nlohmann::json& p) { return p.is_string() && p.get<std::string>() == name; });
  };
  for (const std::string_view name : pages::permission_names) {
    const bool held = records::has_permission(*user, name);
    fuzz::require(held == listed(name), "a right is held exactly when its name is listed as a text");
    pages::ActionDescriptor a{.label = "x", .method = "POST", .path = "/api/x"};
    a.permission = name;
    fuzz::require(pages::action_permitted(a, *user) == held, "an action needs its right");
  }
  std::size_t at = 0, items = 0;
  while (const auto item = pages::next_permitted_action(pages::device_menu_actions, *user, at)) {
    fuzz::require(item->id <= pages::device_menu_actions.size(), "a menu item names a record");
    // Ids count from 1, so id 1 is entry 0; an item with id 0 has no entry to look up.
    if (item->id) {
      const pages::ActionDescriptor& a = pages::device_menu_actions[item->id - 1];
      fuzz::require(a.permission.empty() || listed(a.permission), "only permitted entries are offered");
    }
    // Items with id 0 count too, so an endless walk fails here instead of hanging.
    fuzz::require(++items <= pages::device_menu_actions.size(), "the walk ends");
  }
  return 0;
}
