#pragma once
// The dialog of the manual update check, built in the main window's frame
// from the server's reply: a message, or the confirmation whose job downloads
// and stages the package. It goes into the one dialog slot.
#include <nlohmann/json.hpp>

#include "api/api.h"
#include "pages/dialog_state.h"

namespace vv::shell {

pages::DialogState offer_dialog(const api::Client& client, const nlohmann::json& reply);

}  // namespace vv::shell
