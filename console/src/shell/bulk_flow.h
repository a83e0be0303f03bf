#pragma once
// The bulk-action chain's steps in the dialog slot: started from the device
// list's request, advanced once a frame, its one request on a worker.
#include <nlohmann/json.hpp>

#include "api/api.h"
#include "kit/ui.h"
#include "fleet/bulk_actions.h"
#include "fleet/device_list.h"
#include "shell/dialog_flow.h"
#include "shell/dialog_state.h"

namespace vv::shell {

// POST "/api/devices/bulk" with the body.
api::ApiResult post_bulk_action(api::Client client, nlohmann::json body);

// Takes the device list's request: the first dialog when the slot is idle.
void start_bulk_flow(kit::Ui& ui, fleet::DeviceListState& list, DialogQueue& slot, const nlohmann::json& user);
DialogState advance_bulk_flow(kit::Ui& ui, const DialogContext& ctx, dialog::BulkDialog bulk);
// The reply: a toast; the selection is emptied and the list fetched again.
DialogState finish_bulk_request(kit::Ui& ui, DialogEffects& fx, dialog::BulkRunning running);

}  // namespace vv::shell
