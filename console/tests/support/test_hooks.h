#pragma once
// Tests change a KX_ variable and start the hooks afresh from the environment,
// as a console started with that variable would read them.
#include <windows.h>

#include "hooks/test_hooks.h"

namespace vv::testing_support {

inline void reread_test_hooks() { hooks::set_test_hooks(hooks::read_environment()); }

inline void set_hook_variable(const wchar_t* name, const wchar_t* value) {  // null value: remove
  SetEnvironmentVariableW(name, value);
  reread_test_hooks();
}

}  // namespace vv::testing_support
