/*
 * Finds the function that creates a WebView2 environment. A factory set by a test wins on each
 * call; otherwise the loader DLL is looked up on first use and the result, null included, is kept,
 * so a failed load is not tried again.
 */
#include "admin/webview_loader.h"

#include <atomic>

namespace vv::admin::webview {
namespace {

std::atomic<CreateEnvironmentFn> test_factory{nullptr};

}  // namespace

void set_environment_factory_for_tests(CreateEnvironmentFn factory) { test_factory = factory; }

CreateEnvironmentFn load_environment_factory() {
  if (const CreateEnvironmentFn f = test_factory.load()) return f;
  // Loaded once and kept for the process: the runtime's objects live in it.
  static const CreateEnvironmentFn factory = []() -> CreateEnvironmentFn {
    // Limits the search to the program's own folder and System32, so a DLL of this name in the
    // current directory or on PATH is not loaded.
    HMODULE loader = LoadLibraryExW(L"WebView2Loader.dll", nullptr, LOAD_LIBRARY_SEARCH_APPLICATION_DIR |
                                                                        LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!loader) return nullptr;
    return reinterpret_cast<CreateEnvironmentFn>(
        reinterpret_cast<void*>(GetProcAddress(loader, "CreateCoreWebView2EnvironmentWithOptions")));
  }();
  return factory;
}

}  // namespace vv::admin::webview
