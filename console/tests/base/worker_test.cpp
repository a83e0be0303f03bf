// The worker convention: one answer over the worker's channel, then WM_APP to
// the window that asked; a thread that cannot start is the caller's error.
#include <gtest/gtest.h>

#include <windows.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "base/random.h"
#include "base/threads.h"
#include "base/worker.h"
#include "support/thread_exit.h"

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
  Pending<int> slot;
  const Status request = start_request(slot, nullptr, [&ran] {
    ran = true;
    return 1;
  });
  const Status detached = start_detached("", [&ran] { ran = true; });
  const bool spawned = threads::spawn("nit", [&ran] { ran = true; }).joinable();
  threads::fail_starts_for_tests(false);
  ASSERT_FALSE(worker.ok());
  EXPECT_EQ(worker.error().message, "Sistem ni mogel začeti nove niti.");
  ASSERT_FALSE(request.ok());
  EXPECT_EQ(request.error().message, "Dela v ozadju ni bilo mogoče začeti (premalo virov sistema).");
  EXPECT_FALSE(slot.busy());
  ASSERT_FALSE(detached.ok());
  EXPECT_EQ(detached.error().message, "Sistem ni mogel začeti nove niti.");
  EXPECT_FALSE(spawned);
  EXPECT_FALSE(ran);
}

// Requests started back to back from several threads, many ending before
// their start returns: each runs its own work exactly once, with its own
// captures, and answers. A thread that ended before it was detached used to
// hand its record to the next thread while still writing to it: a request
// then ran a finished one's work again, its client moved from, or ran nothing
// and never answered.
TEST(Worker, EachRequestRunsItsOwnWorkOnce) {
  constexpr int n = 2000, starters = 4;
  std::vector<Pending<int>> slots(n);
  std::vector<std::thread> threads;
  std::atomic<int> refused{0};
  for (int k = 0; k < starters; ++k)
    threads.emplace_back([&slots, &refused, k] {
      for (int i = k; i < n; i += starters) {
        auto client = std::make_shared<int>(i);
        const Status started = start_request(slots[i], nullptr, [c = std::move(client)]() mutable {
          const std::shared_ptr<int> used = std::move(c);
          return used ? *used : -1;
        });
        if (!started) refused.fetch_add(1);
      }
    });
  for (std::thread& t : threads) t.join();
  ASSERT_EQ(refused.load(), 0);
  std::vector<int> answers(n, -2);
  int left = n;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (left > 0 && std::chrono::steady_clock::now() < deadline) {
    for (int i = 0; i < n; ++i)
      if (std::optional<int> answer = slots[i].take()) {
        answers[i] = *answer;
        --left;
      }
    if (left > 0) Sleep(5);
  }
  EXPECT_EQ(left, 0) << "requests that never answered";
  for (int i = 0; i < n; ++i) EXPECT_EQ(answers[i], i) << "request " << i;
}

// A destructor that touches nothing: it runs on freed storage like any other.
struct ExitProbe {
  ~ExitProbe() {}
};
thread_local ExitProbe t_probe;

// What a worker does for itself (its name, the log's thread column, random
// words) leaves no destructor for thread exit, where it would work on freed memory.
TEST(Worker, EndsWithoutThreadExitDestructors) {
  const std::size_t before = testing_support::exit_destructors_registered();
  std::thread([] { (void)&t_probe; }).join();
  // The count sees a thread-local with a destructor, so the unchanged count below says something.
  ASSERT_EQ(testing_support::exit_destructors_registered(), before + 1);

  auto names = make_channel<std::string>();
  for (int i = 0; i < 4; ++i) {
    const Status started = start_detached("delavec-" + std::to_string(i) + "-z-imenom-daljsim-od-kratkega-niza", [names] {
      (void)random_word();
      (void)random_bytes(16);
      names->send(threads::current_name());
    });
    ASSERT_TRUE(started.ok());
  }
  for (int i = 0; i < 4; ++i) {
    const std::optional<std::string> name = names->recv_for(std::chrono::seconds(30));
    ASSERT_TRUE(name.has_value());
    EXPECT_TRUE(name->starts_with("delavec-")) << *name;
  }
  EXPECT_EQ(testing_support::exit_destructors_registered(), before + 1);
}

}  // namespace
}  // namespace vv
