// The worker convention: one answer over the worker's channel, then WM_APP to
// the window that asked; a thread that cannot start is the caller's error.
#include <gtest/gtest.h>

#include <windows.h>

#include "base/threads.h"
#include "base/worker.h"

namespace vv {
namespace {

TEST(Worker, AnswersOnceThenWakesTheWindow) {
  const HWND window = CreateWindowExW(0, L"STATIC", L"w", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
  ASSERT_NE(window, nullptr);
  auto started = start_worker<std::string>("pomočnik", window, [](Answer<std::string> answer) {
    answer.send(threads::current_name());
  });
  ASSERT_TRUE(started.ok());
  MSG msg{};
  while (GetMessageW(&msg, window, 0, 0) > 0 && msg.message != WM_APP) {
  }
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP));
  EXPECT_EQ(msg.wParam, 0u);
  EXPECT_EQ(msg.lParam, 0);
  // The answer is there before the wake.
  const std::optional<std::string> answer = started->take();
  ASSERT_TRUE(answer.has_value());
  EXPECT_EQ(*answer, "pomočnik");
  EXPECT_FALSE(started->take().has_value());
  DestroyWindow(window);
}

TEST(Worker, AThreadThatCannotStartIsAnError) {
  bool ran = false;
  threads::fail_starts_for_tests(true);
  auto worker = start_worker<int>("", nullptr, [&ran](Answer<int> answer) {
    ran = true;
    answer.send(1);
  });
  const Status detached = start_detached("", [&ran] { ran = true; });
  const bool spawned = threads::spawn("nit", [&ran] { ran = true; }).joinable();
  threads::fail_starts_for_tests(false);
  ASSERT_FALSE(worker.ok());
  EXPECT_EQ(worker.error().message, "Sistem ni mogel začeti nove niti.");
  ASSERT_FALSE(detached.ok());
  EXPECT_EQ(detached.error().message, "Sistem ni mogel začeti nove niti.");
  EXPECT_FALSE(spawned);
  EXPECT_FALSE(ran);
}

}  // namespace
}  // namespace vv
