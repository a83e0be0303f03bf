#include "main/signin_loop.h"

#include <chrono>
#include <thread>

namespace vv::main {

extern std::atomic<bool> g_log_sys_done;

void run_signin_loop(settings::Settings&) {
  // No sign-in window yet: give the system line a moment to land before the process ends.
  for (int i = 0; i < 150 && !g_log_sys_done.load(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

}  // namespace vv::main
