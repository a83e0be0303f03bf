#include "main/signin_loop.h"

#include "main/main.h"

#include <chrono>
#include <thread>

namespace vv::main {

void run_signin_loop(settings::Settings&) {
  // No sign-in window yet: give the system line a moment to land before the process ends.
  wait_for_log_sys();
}

}  // namespace vv::main
