#pragma once
// The number of main windows that have returned: a remote session records it
// when opened and ends itself once it changes. Incremented only by close_sessions.
#include <atomic>
#include <cstdint>

namespace vv::main {

inline std::atomic<std::uint64_t> signin_generation{0};

}  // namespace vv::main
