#pragma once
// The program's entry and the start-up services other parts use.
#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "kit/window.h"
#include "main/startup_facts.h"

namespace vv::main {

// Runs the start-up sequence; returns on every normal path (exit code 0).
void main();

void install_panic_hook();
void panic_hook(const char* file, int line, std::string_view message);

// what: the window in the genitive ("prijavnega okna", "glavnega okna").
void fatal_start_error(std::string_view what, const Error& error);

using kit::fastest_monitor;

void log_sys_thread();
// Starts "log-sys" detached; when it cannot start, nothing waits for it.
void start_log_sys();
// Waits until "log-sys" has written its line (at most 3 s).
void wait_for_log_sys();
void remove_update_leftovers_thread(std::wstring old_path, std::wstring update_path);

// The running program file, empty when it cannot be determined.
std::wstring program_path();
std::vector<std::wstring> command_line_args();

}  // namespace vv::main
