#pragma once
// "Dodaj računalnik …" in the dialog slot: the customers are fetched, then the
// two-step form opens; its job makes the install link, shown once.
#include <span>

#include "api/api.h"
#include "base/worker.h"
#include "kit/ui.h"
#include "pages/dialog_flow.h"
#include "pages/dialog_state.h"

namespace vv::fleet {

// The customers of the add-computer form are being fetched.
struct AddComputerLoading {
  Pending<api::ApiResult> customers;
};
pages::DialogState step_flow(kit::Ui& ui, const pages::DialogContext& ctx, pages::DialogEffects& fx,
                             AddComputerLoading d);

// Nothing starts while the customers load or the form is open.
void start_add_computer(kit::Ui& ui, pages::DialogQueue& slot, const pages::DialogContext& ctx);

// The form "Dodaj računalnik" with the fetched customers, waiting for its
// confirmation; its job makes the install link with the signed-in client.
pages::DialogState open_add_computer_dialog(const api::Client& client, std::span<const nlohmann::json> customers);

}  // namespace vv::fleet
