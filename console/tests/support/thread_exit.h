#pragma once
// Thread-exit destructors registered so far in this test program, on any
// thread. This toolchain's emulated thread-local storage frees a thread's
// thread-locals before it runs their destructors, so what workers and window
// threads run must register none: a test compares the count before and after.
#include <cstddef>

namespace vv::testing_support {

std::size_t exit_destructors_registered();

}  // namespace vv::testing_support
