#pragma once
// Thread names as the log shows them: the name a thread was started with,
// "main" for the process's main thread, "-" for any other unnamed thread.
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace vv::threads {

// Records the calling thread as the main thread (start-up calls it first).
void mark_main_thread();
void set_current_name(std::string_view name);
std::string current_name();

// Starts a thread that carries the given name; returns the thread (not started
// when the system refuses, which the caller sees as a non-joinable thread).
std::thread spawn(std::string name, std::function<void()> body);

// Tests: while set, every thread start of spawn and start_detached fails.
void fail_starts_for_tests(bool fail);
bool starts_fail_for_tests();

}  // namespace vv::threads
