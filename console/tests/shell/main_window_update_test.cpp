// The main window's dialog step and console update: the offer dialog's job run
// on confirmation and routed back by its tag, cancellation, the periodic
// background check and the installation that never waits for the update lock.
#include <gtest/gtest.h>

#include <condition_variable>
#include <thread>

#include "kit/widget_window.h"
#include "shell/dialog_step.h"
#include "shell/offer_dialog.h"
#include "shell/update_job.h"
#include "shell/update_prompt.h"
#include "support/update_offers.h"
#include "update/update.h"

namespace vv::shell {
namespace {

using kit::testing::WidgetWindow;
using testing_support::arm_update;
using testing_support::requests_to;

class MainWindowUpdate : public testing_support::UpdateServerTest {
 protected:
  void SetUp() override {
    UpdateServerTest::SetUp();
    SetEnvironmentVariableW(L"KX_HIDDEN", L"1");  // the dialog draws inside the window under test
  }
  void TearDown() override {
    SetEnvironmentVariableW(L"KX_HIDDEN", nullptr);
    UpdateServerTest::TearDown();
  }
  // Clicks "Posodobi zdaj" where the last frame drew it.
  void confirm(WidgetWindow& w, DialogRunner& runner) {
    w.ui().renderer.record_on = true;
    w.frame([&](kit::Ui& ui) { EXPECT_EQ(dialog_step(ui, runner), std::nullopt); });
    EXPECT_TRUE(runner.slot.dialog);  // still open
    EXPECT_EQ(requests_to("/api/updates/latest"), 0);
    const gfx::RecordedText* button = nullptr;
    for (const gfx::RecordedText& t : w.ui().renderer.texts)
      if (t.text == "Posodobi zdaj") button = &t;
    ASSERT_NE(button, nullptr);
    const float x = button->rect.x + button->rect.w / 2, y = button->rect.y + button->rect.h / 2;
    w.move(x, y);
    w.press(x, y);
    w.release(x, y);
  }
  // Frames until the job's reply arrives (at most about 30 s).
  std::optional<JobReply> run_until_reply(WidgetWindow& w, DialogRunner& runner) {
    std::optional<JobReply> reply;
    for (int i = 0; i < 300 && !reply; ++i) {
      w.frame([&](kit::Ui& ui) { reply = dialog_step(ui, runner); });
      if (!reply) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return reply;
  }
};

TEST_F(MainWindowUpdate, ConfirmedOfferRunsItsJobAndRoutesTheReplyByTag) {
  const nlohmann::json record = arm_update("ok");
  WidgetWindow w;
  ASSERT_TRUE(w.ok()) << w.error;
  DialogRunner runner;
  offer_dialog(runner.slot, client_, {{"updateAvailable", true}, {"package", record}});
  ASSERT_TRUE(runner.slot.dialog);

  confirm(w, runner);
  const std::optional<JobReply> reply = run_until_reply(w, runner);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->tag, "update");
  ASSERT_TRUE(reply->result.ok()) << reply->result.error().message;
  EXPECT_EQ(reply->result.value(), nlohmann::json({{"version", "1.4.80"}}));
  EXPECT_FALSE(runner.slot.dialog);
  EXPECT_FALSE(runner.running);
  EXPECT_EQ(client_.use_count(), 1);  // the slot's argument went to the job, and the job is gone
  EXPECT_EQ(files::read_all(files::join(dir_, update::verified_file)).value_or(""), update::compact_json(record));
  EXPECT_EQ(events(), "update 1.4.80 staged\n");
}

TEST_F(MainWindowUpdate, CancelledOfferDropsItsJobAndSendsNothing) {
  const nlohmann::json record = arm_update("ok");
  WidgetWindow w;
  ASSERT_TRUE(w.ok()) << w.error;
  DialogRunner runner;
  offer_dialog(runner.slot, client_, {{"package", record}});
  EXPECT_EQ(client_.use_count(), 2);
  w.key(VK_ESCAPE);
  w.frame([&](kit::Ui& ui) { EXPECT_EQ(dialog_step(ui, runner), std::nullopt); });
  EXPECT_FALSE(runner.slot.dialog);
  EXPECT_EQ(runner.slot.job_factory, nullptr);
  EXPECT_FALSE(runner.running);
  EXPECT_EQ(client_.use_count(), 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(requests_to("/api/updates/latest"), 0);
  EXPECT_FALSE(files::exists(dir_));
}

TEST_F(MainWindowUpdate, FailedJobComesBackWithItsText) {
  WidgetWindow w;
  ASSERT_TRUE(w.ok()) << w.error;
  DialogRunner runner;
  // Offered by an earlier reply, gone by the time the technician confirms.
  arm_update("none");
  offer_dialog(runner.slot, client_, {{"package", {{"version", "1.4.80"}, {"sizeBytes", 1000}}}});
  confirm(w, runner);
  const std::optional<JobReply> reply = run_until_reply(w, runner);
  ASSERT_TRUE(reply);
  EXPECT_EQ(reply->tag, "update");
  ASSERT_FALSE(reply->result.ok());
  EXPECT_EQ(reply->result.error().message, "Posodobitev ni več na voljo.");
}

TEST_F(MainWindowUpdate, PeriodicCheckEvery900Seconds) {
  arm_update("none");
  const auto opened = std::chrono::steady_clock::now();
  UpdatePrompt p = new_update_prompt(opened);
  EXPECT_FALSE(periodic_update_check(p, client_, opened + std::chrono::seconds(899)));
  EXPECT_TRUE(periodic_update_check(p, client_, opened + std::chrono::seconds(900)));
  EXPECT_EQ(p.check_at, opened + std::chrono::seconds(1800));
  EXPECT_FALSE(periodic_update_check(p, client_, opened + std::chrono::seconds(1799)));
  for (int i = 0; i < 300 && requests_to("/api/updates/latest") == 0; ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(requests_to("/api/updates/latest"), 1);
  // The check thread lets go of its client reference when it ends.
  for (int i = 0; i < 300 && client_.use_count() > 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(client_.use_count(), 1);
}

TEST_F(MainWindowUpdate, PendingInstallWaitsForTheUpdateLockWithoutBlocking) {
  WidgetWindow w;
  ASSERT_TRUE(w.ok()) << w.error;
  UpdatePrompt p = new_update_prompt(std::chrono::steady_clock::now());
  p.install_pending = true;

  // Another thread holds the lock, as a background check does while it downloads.
  std::mutex m;
  std::condition_variable cv;
  bool locked = false, release = false;
  std::thread holder([&] {
    std::lock_guard<std::mutex> busy(update::folder_lock());
    std::unique_lock<std::mutex> l(m);
    locked = true;
    cv.notify_all();
    cv.wait(l, [&] { return release; });
  });
  {
    std::unique_lock<std::mutex> l(m);
    cv.wait(l, [&] { return locked; });
  }
  w.frame([&](kit::Ui& ui) { install_pending_update(ui, p); });
  EXPECT_TRUE(p.install_pending);
  EXPECT_EQ(events(), "");
  {
    std::lock_guard<std::mutex> l(m);
    release = true;
  }
  cv.notify_all();
  holder.join();

  // Free now; nothing is staged in this data folder, so it fails and says so.
  w.frame([&](kit::Ui& ui) { install_pending_update(ui, p); });
  EXPECT_FALSE(p.install_pending);
  EXPECT_EQ(events(), "toast Posodobitve ni bilo mogoče namestiti. Poskusite znova ali zaprite konzolo in jo odprite.\n");
}

}  // namespace
}  // namespace vv::shell
