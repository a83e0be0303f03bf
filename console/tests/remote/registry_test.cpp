// The end of a sign-in: the generation moves on, session windows get WM_CLOSE,
// session threads are joined or, past the limit, left to end by themselves.
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>

#include "remote/keyboard_hook.h"
#include "remote/session_registry.h"

namespace vv::remote {
namespace {

TEST(CloseSessions, BumpsTheGenerationClosesWindowsAndJoinsThreads) {
  const std::uint64_t before = signin_generation();
  EXPECT_GE(before, 1u);  // 1 at start, only ever moved on
  const std::uint64_t recorded = before;
  // A session thread that ends only once the generation moves on.
  std::atomic<bool> saw_new_generation{false};
  ASSERT_TRUE(start_session_thread("remote-session", [&] {
    while (same_signin(recorded)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    saw_new_generation = true;
  }));
  // A window that receives the close request.
  HWND window = CreateWindowExW(0, L"STATIC", L"s", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  Session session = new_session_state(OwnedHandle{}, false);
  register_session_window(window, session);
  EXPECT_EQ(session_of_window(window), session);
  EXPECT_EQ(session_of_window(nullptr), nullptr);
  close_sessions_within(std::chrono::seconds(10));
  EXPECT_EQ(signin_generation(), before + 1);
  EXPECT_TRUE(saw_new_generation.load());
  EXPECT_EQ(session_thread_count(), 0u);
  MSG msg;
  bool got_close = false;
  while (PeekMessageW(&msg, window, 0, 0, PM_REMOVE)) got_close |= msg.message == WM_CLOSE;
  EXPECT_TRUE(got_close);
  unregister_session_window(window);
  EXPECT_EQ(session_of_window(window), nullptr);
  EXPECT_EQ(session.use_count(), 1);  // the registry let its reference go
  DestroyWindow(window);
}

TEST(CloseSessions, GivesUpOnAThreadThatDoesNotEnd) {
  // Shared, not borrowed: the thread is left running and may outlive this test.
  auto release = std::make_shared<std::atomic<bool>>(false);
  ASSERT_TRUE(start_session_thread("remote-session", [release] {
    while (!*release) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }));
  const auto start = std::chrono::steady_clock::now();
  close_sessions_within(std::chrono::milliseconds(300));
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_GE(took, std::chrono::milliseconds(300));
  EXPECT_EQ(session_thread_count(), 0u);  // left to run on its own
  *release = true;
}

TEST(OpenSessions, CountFollowsAddAndRemove) {
  const std::size_t before = open_session_count();
  const HWND a = reinterpret_cast<HWND>(0x1001), b = reinterpret_cast<HWND>(0x1002);
  add_open_session({"Ana", a, std::chrono::steady_clock::now()});
  add_open_session({"Bor", b, std::chrono::steady_clock::now()});
  EXPECT_EQ(open_session_count(), before + 2);
  remove_open_session(a);
  EXPECT_EQ(open_session_count(), before + 1);
  EXPECT_EQ(open_sessions().back().device_name, "Bor");
  remove_open_session(b);
  EXPECT_EQ(open_session_count(), before);
}

// The process-wide keyboard hook ends when asked, before the registries it
// reads go with the process's statics, and a later session starts it again.
TEST(KeyboardHook, StopsWhenAskedAndStartsAgain) {
  start_keyboard_hook();
  EXPECT_TRUE(keyboard_hook_running());
  stop_keyboard_hook();
  EXPECT_FALSE(keyboard_hook_running());
  stop_keyboard_hook();  // a second stop has nothing to do
  start_keyboard_hook();
  EXPECT_TRUE(keyboard_hook_running());
  stop_keyboard_hook();
  EXPECT_FALSE(keyboard_hook_running());
}

}  // namespace
}  // namespace vv::remote
