#pragma once
// The end of a sign-in: every remote session is told to close and its thread joined.
#include <chrono>

namespace vv::main {

// Bumps signin_generation, posts WM_CLOSE to every session window and joins
// the session threads, giving up after 15 s.
void close_sessions();
// The same with another limit (tests).
void close_sessions_within(std::chrono::milliseconds limit);

}  // namespace vv::main
