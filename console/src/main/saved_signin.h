#pragma once
// The remembered sign-in as the sign-in loop uses it: finding the token for
// the server in effect, resuming with it, and keeping session.bin current.
#include <windows.h>

#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "main/signin_requests.h"
#include "settings/settings.h"

namespace vv::main {

std::optional<std::string> saved_refresh_token(const nlohmann::json& value);

// The token in session.bin's plaintext for this sign-in. settings_server is the
// settings' server already normalised; builtin_in_effect tells whether the server
// in effect is the built-in default, the only one a token without a server may go to.
std::optional<std::string> token_from_plaintext(std::string_view plain, const std::string& settings_server,
                                                bool builtin_in_effect);

std::optional<std::string> load_saved_sign_in(const settings::Settings& settings, const std::string& server_in_effect);

}  // namespace vv::main
