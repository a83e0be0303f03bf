#pragma once
// Internal failures: one process-wide hook logs them, then the process ends at once.
#include <string_view>

namespace vv {

using PanicHook = void (*)(const char* file, int line, std::string_view message);

// Installed once by start-up; until then a panic ends the process silently.
void set_panic_hook(PanicHook hook);

[[noreturn]] void panic(const char* file, int line, std::string_view message);

}  // namespace vv

#define VV_ASSERT(cond, msg)                                   \
  do {                                                         \
    if (!(cond)) ::vv::panic(__FILE__, __LINE__, (msg));        \
  } while (0)
