#pragma once
// Thread names as the log shows them: the name a thread was started with,
// "main" for the process's main thread, "-" for any other unnamed thread.
//
// A thread_local of this program has no destructor: this toolchain frees a
// thread's emulated thread-local storage before it runs their destructors at
// thread exit (a test of the linked program checks that none is registered).
#include <functional>
#include <string>
#include <string_view>
#include <thread>

namespace vv::threads {

// Records the calling thread as the main thread (start-up calls it first).
void mark_main_thread();
// Names longer than 63 bytes are cut there.
void set_current_name(std::string_view name);
std::string current_name();

// Starts a thread that carries the given name; returns the thread (not started
// when the system refuses, which the caller sees as a non-joinable thread).
std::thread spawn(std::string name, std::function<void()> body);

// Tests: while set, every thread start of spawn and start_detached fails.
void fail_starts_for_tests(bool fail);
bool starts_fail_for_tests();

}  // namespace vv::threads
