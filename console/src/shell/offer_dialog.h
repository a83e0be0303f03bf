#pragma once
// The dialog of the manual update check: built in the main window's frame from
// the server's reply; it only fills the dialog slot.
#include <nlohmann/json.hpp>

#include "api/api.h"
#include "shell/dialog_slot.h"

namespace vv::shell {

void offer_dialog(DialogSlot& slot, const api::Client& client, const nlohmann::json& reply);

}  // namespace vv::shell
