#pragma once
// The console shell: the main window after sign-in.
#include <optional>
#include <string>

#include "api/api.h"
#include "base/result.h"
#include "settings/settings.h"

namespace vv::shell {

// Runs the main window on the calling thread until it closes. True: the
// technician signed out (the caller closes the sessions, then signs the client
// out); false: closed; an error: the window could not be opened (the caller
// reports it). Drops its client reference before returning.
Result<bool> run_shell(api::Client client, settings::Settings& settings);

// The signed-in user's "username" when the user record holds it as a string.
std::optional<std::string> user_name(const api::Client& client);

}  // namespace vv::shell
