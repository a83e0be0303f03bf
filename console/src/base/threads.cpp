#include "base/threads.h"

#include <atomic>
#include <system_error>

namespace vv::threads {
namespace {

thread_local std::string t_name;
std::atomic<std::thread::id> g_main_id{};

// The main thread is the one that ran static initialisation, unless start-up says otherwise.
struct MainMarker {
  MainMarker() { g_main_id.store(std::this_thread::get_id()); }
} g_marker;

}  // namespace

void mark_main_thread() { g_main_id.store(std::this_thread::get_id()); }

void set_current_name(std::string_view name) { t_name.assign(name); }

std::string current_name() {
  if (!t_name.empty()) return t_name;
  if (std::this_thread::get_id() == g_main_id.load()) return "main";
  return "-";
}

namespace {
std::atomic<bool> g_fail_starts{false};
}  // namespace

void fail_starts_for_tests(bool fail) { g_fail_starts.store(fail); }
bool starts_fail_for_tests() { return g_fail_starts.load(std::memory_order_relaxed); }

std::thread spawn(std::string name, std::function<void()> body) {
  if (starts_fail_for_tests()) return std::thread();
  try {
    return std::thread([name = std::move(name), body = std::move(body)]() mutable {
      set_current_name(name);
      body();
    });
  } catch (const std::system_error&) {
    return std::thread();
  }
}

}  // namespace vv::threads
