/*
 * Keeps a fixed-size name for each thread and the id of the main one, and starts threads that set
 * their own name before running their body. A start the system refuses comes back as an empty
 * std::thread instead of an exception.
 */
#include "base/threads.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <system_error>
#include <type_traits>

namespace vv::threads {
namespace {

// Trivially destructible, as every thread-local here (threads.h).
struct ThreadName {
  std::array<char, 63> text;
  // The text has no terminator, so its length is kept here.
  unsigned char size;
};
static_assert(std::is_trivially_destructible_v<ThreadName>);
thread_local ThreadName t_name{};
std::atomic<std::thread::id> g_main_id{};

// The main thread is the one that ran static initialisation, unless start-up says otherwise.
struct MainMarker {
  MainMarker() { g_main_id.store(std::this_thread::get_id()); }
} g_marker;

}  // namespace

void mark_main_thread() { g_main_id.store(std::this_thread::get_id()); }

void set_current_name(std::string_view name) {
  const std::size_t n = std::min(name.size(), t_name.text.size());
  std::copy_n(name.data(), n, t_name.text.data());
  // A size of zero means unnamed, so setting an empty name brings back the "main" or "-" answer.
  t_name.size = static_cast<unsigned char>(n);
}

std::string current_name() {
  if (t_name.size) return std::string(t_name.text.data(), t_name.size);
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
    // Both are moved into the closure, so the new thread depends on nothing in the caller's frame.
    return std::thread([name = std::move(name), body = std::move(body)]() mutable {
      set_current_name(name);
      body();
    });
  } catch (const std::system_error&) {
    return std::thread();
  }
}

}  // namespace vv::threads
