#pragma once
// The bulk-action chain's steps in the dialog slot: started from the device
// list's request, advanced once a frame, its one request on a worker.
#include <nlohmann/json.hpp>

#include "api/api.h"
#include "kit/ui.h"
#include "fleet/bulk_actions.h"
#include "fleet/device_list.h"
#include "pages/dialog_flow.h"
#include "pages/dialog_state.h"

namespace vv::fleet {

// The bulk-action chain on the devices selected in the device list.
struct BulkDialog {
  BulkFlow flow;
  Pending<api::ApiResult> customers;  // the customer list of "Dodeli stranki"
};
struct BulkRunning {
  Pending<api::ApiResult> reply;
};

// POST "/api/devices/bulk" with the body.
api::ApiResult post_bulk_action(api::Client client, nlohmann::json body);

// Takes the device list's request: the first dialog when the slot is idle.
void start_bulk_flow(kit::Ui& ui, DeviceListState& list, pages::DialogQueue& slot, const nlohmann::json& user);
pages::DialogState advance_bulk_flow(kit::Ui& ui, const pages::DialogContext& ctx, BulkDialog bulk);
// The reply: a toast; the selection is emptied and the list fetched again.
pages::DialogState finish_bulk_request(kit::Ui& ui, pages::DialogEffects& fx, BulkRunning running);

// Their steps in the dialog slot.
inline pages::DialogState step_flow(kit::Ui& ui, const pages::DialogContext& ctx, pages::DialogEffects&, BulkDialog d) {
  return advance_bulk_flow(ui, ctx, std::move(d));
}
inline pages::DialogState step_flow(kit::Ui& ui, const pages::DialogContext&, pages::DialogEffects& fx, BulkRunning d) {
  return finish_bulk_request(ui, fx, std::move(d));
}

}  // namespace vv::fleet
