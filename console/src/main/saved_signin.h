#pragma once
// The remembered sign-in as the sign-in loop uses it: finding the token for
// the server in effect, resuming with it, and keeping session.bin current.
#include <windows.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "main/saved_signin_record.h"
#include "main/signin_requests.h"
#include "settings/settings.h"

namespace vv::main {

std::optional<std::string> load_saved_sign_in(const settings::Settings& settings, const std::string& server_in_effect);

}  // namespace vv::main
