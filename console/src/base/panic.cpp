#include "base/panic.h"

#include <atomic>
#include <cstdlib>

namespace vv {
namespace {
std::atomic<PanicHook> g_hook{nullptr};
std::atomic<bool> g_panicking{false};
}  // namespace

void set_panic_hook(PanicHook hook) { g_hook.store(hook); }

void panic(const char* file, int line, std::string_view message) {
  // A second failure while the first is being reported must not recurse.
  if (!g_panicking.exchange(true)) {
    if (auto hook = g_hook.load()) hook(file, line, message);
  }
  std::_Exit(3);
}

}  // namespace vv
