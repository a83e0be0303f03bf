#pragma once
// A pressed action taken into the main window's one dialog slot: the path's
// placeholders filled, the special transfer paths started, device pages
// opened, the form's pick lists fetched, the body built and the confirmation
// asked, or the request started at once. What follows (form, change list,
// request, outcome) is the slot's own flow (dialog_flow.h).
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "kit/ui.h"
#include "pages/dialog_flow.h"
#include "pages/dialog_state.h"
#include "pages/requested_action.h"

namespace vv::pages {

// A device page to open instead of a request.
struct OpenDevice {
  std::string id;
  std::string name;
};

// The shown page's open device: its id and record (device page only).
struct ActionPageContext {
  std::optional<std::string> device_id;
  const nlohmann::json* device = nullptr;
};

inline constexpr const char* action_forbidden_text = "Za to dejanje nimate pravice.";

// Takes the pressed action into the slot (or queues it while the slot is busy).
std::optional<OpenDevice> run_requested_action(kit::Ui& ui, DialogQueue& slot, const DialogContext& ctx,
                                               const RequestedAction& pressed, const ActionPageContext& page);

// The slot's view of a table action.
ActionCall action_call(const ActionDescriptor& action, std::string filled_path);

// The pick-list worker: customers, then devices, then groups, as the flags ask.
PickListsReply load_form_pick_lists(const api::Client& client, bool need_customers, bool need_devices,
                                    bool need_groups);

// The request of an action with its filled path: a CSV export, or a plain
// request with the action's method and the body. Starts the worker.
DialogState start_action_request(kit::Ui& ui, const DialogContext& ctx, ActionCall action,
                                 std::optional<nlohmann::json> body);

// "CSV je shranjen …" file name of an export: "{name}-{YYYYMMDD}.csv".
std::string export_file_name(std::string_view path, int year, int month, int day);

}  // namespace vv::pages
