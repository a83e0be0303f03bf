#pragma once
#include <optional>
#include <string>

#include "api/api.h"
#include "settings/settings.h"

namespace vv::main {

// Sign-in window, main window, closing of sessions; repeats after a sign-out.
void run_signin_loop(settings::Settings& settings);

// Shows the sign-in window until a sign-in succeeds (the client) or it closes (null).
api::Client run_signin_window(settings::Settings& settings, const std::string& server,
                              std::optional<std::string> token);

}  // namespace vv::main
