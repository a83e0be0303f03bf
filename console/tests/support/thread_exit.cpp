#include "support/thread_exit.h"

#include <atomic>

namespace {
std::atomic<std::size_t> g_registered{0};
}  // namespace

// Test programs link with --wrap for this symbol: every registration the
// compiler emits for a thread-local's destructor passes through here.
extern "C" int __real___cxa_thread_atexit(void (*destructor)(void*), void* object, void* dso);
extern "C" int __wrap___cxa_thread_atexit(void (*destructor)(void*), void* object, void* dso) {
  g_registered.fetch_add(1);
  return __real___cxa_thread_atexit(destructor, object, dso);
}

namespace vv::testing_support {

std::size_t exit_destructors_registered() { return g_registered.load(); }

}  // namespace vv::testing_support
