#pragma once
#include "settings/settings.h"

namespace vv::main {

// Sign-in window, main window, closing of sessions; repeats after a sign-out.
void run_signin_loop(settings::Settings& settings);

}  // namespace vv::main
