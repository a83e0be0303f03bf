#pragma once
// The console shell: the main window after sign-in.
#include "api/api.h"
#include "settings/settings.h"

namespace vv::shell {

// Runs the main window on the calling thread until it closes. True: the
// technician signed out; false: closed, or it could not be opened (already
// reported as a fatal start error). Drops its client reference before returning.
bool run_shell(api::Client client, settings::Settings& settings);

}  // namespace vv::shell
