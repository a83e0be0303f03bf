// The main window's console update through the one dialog slot: the offer
// dialog's job run on confirmation and routed back by its kind, cancellation,
// the prompt of a staged version while sessions are open, the periodic
// background check and the installation that never waits for the update lock.
#include <gtest/gtest.h>

#include <condition_variable>
#include <deque>
#include <thread>

#include "kit/widget_window.h"
#include "remote/session_registry.h"
#include "pages/dialog_flow.h"
#include "shell/offer_dialog.h"
#include "shell/update_job.h"
#include "shell/update_prompt.h"
#include "support/dialog_slot_test.h"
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
    ASSERT_TRUE(w_.ok()) << w_.error;
    ctx_ = pages::DialogContext{client_, w_.hwnd(), [this](kit::Ui&, kit::Dialog& d) {
                           shown_.push_back(d.title);
                           return testing_support::next_answer(answers_);
                         }};
  }
  void TearDown() override {
    (void)update::take_staged_version();
    UpdateServerTest::TearDown();
  }
  // Frames until the slot is idle again (at most about 30 s).
  pages::DialogEffects run_until_idle() {
    pages::DialogEffects fx, last;
    for (int i = 0; i < 300; ++i) {
      w_.frame([&](kit::Ui& ui) { last = pages::dialog_step(ui, slot_, ctx_); });
      fx.install_update |= last.install_update;
      if (pages::is_idle(slot_.current)) return fx;
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ADD_FAILURE() << "the slot stayed busy";
    return fx;
  }
  std::vector<std::string> toasts() {
    std::vector<std::string> out;
    for (const kit::Toast& t : w_.ui().toasts) out.push_back(std::to_string(int(t.kind)) + " " + t.text);
    return out;
  }

  WidgetWindow w_;
  pages::DialogQueue slot_;
  pages::DialogContext ctx_;
  std::deque<kit::DialogOutcome> answers_;
  std::vector<std::string> shown_;
};

TEST_F(MainWindowUpdate, ConfirmedOfferStagesThePackageAndAsksForTheInstallation) {
  const nlohmann::json record = arm_update("ok");
  slot_.current = offer_dialog(client_, {{"updateAvailable", true}, {"package", record}});
  answers_ = {kit::dialog_open, kit::dialog_confirmed};
  const pages::DialogEffects fx = run_until_idle();
  EXPECT_EQ(shown_, (std::vector<std::string>{"Posodobitev konzole", "Posodobitev konzole"}));
  EXPECT_TRUE(fx.install_update);
  EXPECT_EQ(client_.use_count(), 2);  // the context's own reference only; the job's is gone
  EXPECT_EQ(files::read_all(files::join(dir_, update::verified_file)).value_or(""), update::compact_json(record));
  EXPECT_EQ(events(), "update 1.4.80 staged\n");
}

TEST_F(MainWindowUpdate, CancelledOfferDropsItsJobAndSendsNothing) {
  const nlohmann::json record = arm_update("ok");
  slot_.current = offer_dialog(client_, {{"package", record}});
  answers_ = {kit::dialog_cancelled};
  const pages::DialogEffects fx = run_until_idle();
  EXPECT_FALSE(fx.install_update);
  EXPECT_EQ(client_.use_count(), 2);
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  EXPECT_EQ(requests_to("/api/updates/latest"), 0);
  EXPECT_FALSE(files::exists(dir_));
}

TEST_F(MainWindowUpdate, FailedJobIsAnErrorToast) {
  // Offered by an earlier reply, gone by the time the technician confirms.
  arm_update("none");
  slot_.current = offer_dialog(client_, {{"package", {{"version", "1.4.80"}, {"sizeBytes", 1000}}}});
  answers_ = {kit::dialog_confirmed};
  const pages::DialogEffects fx = run_until_idle();
  EXPECT_FALSE(fx.install_update);
  EXPECT_EQ(toasts(), (std::vector<std::string>{"2 Posodobitev ni več na voljo."}));
}

TEST_F(MainWindowUpdate, StagedVersionWithOpenSessionsIsPromptedOnceWhenTheSlotIsIdle) {
  UpdatePrompt p = new_update_prompt(std::chrono::steady_clock::now());
  const HWND one = reinterpret_cast<HWND>(0x2001), two = reinterpret_cast<HWND>(0x2002);
  remote::add_open_session({"Ana", one, std::chrono::steady_clock::now()});
  remote::add_open_session({"Bojan", two, std::chrono::steady_clock::now()});
  {
    std::lock_guard<std::mutex> lock(update::staged_version().lock);
    update::staged_version().version = "1.4.80";
  }
  // Another flow is on screen: the prompt waits.
  slot_.current = pages::dialog::Message{kit::dialog_message("Drugo", "x")};
  w_.frame([&](kit::Ui& ui) { update_prompt_step(ui, p, slot_, std::chrono::steady_clock::now()); });
  EXPECT_TRUE(std::holds_alternative<pages::dialog::Message>(slot_.current));
  EXPECT_TRUE(slot_.waiting.empty());
  slot_.current = pages::dialog::Idle{};
  for (int i = 0; i < 3; ++i)
    w_.frame([&](kit::Ui& ui) { update_prompt_step(ui, p, slot_, std::chrono::steady_clock::now()); });
  const auto* prompt = std::get_if<pages::dialog::JobConfirm>(&slot_.current);
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(prompt->dialog.title, "Nova različica konzole");
  EXPECT_EQ(prompt->dialog.text,
            "Na voljo je nova različica konzole 1.4.80 (imate 1.4.72).\n\nPosodobim zdaj? Odprte seje se bodo "
            "prekinile. Če izberete »Prekliči«, se reriziv posodobi sama, ko zaprete seje.");
  EXPECT_EQ(prompt->dialog.confirm_label, "Posodobi zdaj");
  EXPECT_EQ(prompt->kind, "update");
  EXPECT_TRUE(slot_.waiting.empty());  // once, however many frames
  // "Prekliči": nothing is sent; the version stays staged.
  answers_ = {kit::dialog_cancelled};
  run_until_idle();
  w_.frame([&](kit::Ui& ui) { update_prompt_step(ui, p, slot_, std::chrono::steady_clock::now()); });
  EXPECT_TRUE(pages::is_idle(slot_.current));
  remote::remove_open_session(one);
  remote::remove_open_session(two);
  EXPECT_EQ(update::take_staged_version(), std::optional<std::string>("1.4.80"));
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
  for (int i = 0; i < 300 && client_.use_count() > 2; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(client_.use_count(), 2);  // the fixture's dialog context keeps one
}

TEST_F(MainWindowUpdate, PendingInstallWaitsForTheUpdateLockWithoutBlocking) {
  WidgetWindow& w = w_;
  UpdatePrompt p = new_update_prompt(std::chrono::steady_clock::now());
  request_update_install(p);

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
  w.frame([&](kit::Ui& ui) { install_pending_update(ui, p, nullptr, true); });
  EXPECT_TRUE(p.install);
  EXPECT_EQ(events(), "");
  {
    std::lock_guard<std::mutex> l(m);
    release = true;
  }
  cv.notify_all();
  holder.join();

  // Free now; nothing is staged in this data folder, so it fails and says so.
  w.frame([&](kit::Ui& ui) { install_pending_update(ui, p, nullptr, false); });
  EXPECT_TRUE(p.install);  // never while a dialog is on screen
  w.frame([&](kit::Ui& ui) { install_pending_update(ui, p, nullptr, true); });
  EXPECT_FALSE(p.install);
  EXPECT_EQ(events(), "toast Posodobitve ni bilo mogoče namestiti. Poskusite znova ali zaprite konzolo in jo odprite.\n");
}

// Sessions that must close before an installation may take their time: the
// frame never waits for them, and the installation follows once they ended.
TEST_F(MainWindowUpdate, PendingInstallClosesSessionsWithoutHoldingTheFrame) {
  WidgetWindow& w = w_;
  UpdatePrompt p = new_update_prompt(std::chrono::steady_clock::now());
  request_update_install(p);
  // A session that takes 2 s to end once it is told to.
  remote::add_open_session({"Ana", nullptr, std::chrono::steady_clock::now()});
  const std::uint64_t generation = remote::signin_generation();
  ASSERT_TRUE(remote::start_session_thread("remote-session", [generation] {
    while (remote::same_signin(generation)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    remote::remove_open_session(nullptr);
  }));
  const auto started = std::chrono::steady_clock::now();
  w.frame([&](kit::Ui& ui) { install_pending_update(ui, p, nullptr, true); });
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1000));
  EXPECT_TRUE(p.install);
  EXPECT_EQ(events(), "");
  // Later frames, as the window's timer brings them, install once the session has ended.
  for (int i = 0; i < 100 && p.install; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    w.frame([&](kit::Ui& ui) { install_pending_update(ui, p, nullptr, true); });
  }
  EXPECT_FALSE(p.install);
  EXPECT_EQ(remote::open_session_count(), 0u);
  EXPECT_EQ(remote::session_thread_count(), 0u);
  EXPECT_EQ(events(), "toast Posodobitve ni bilo mogoče namestiti. Poskusite znova ali zaprite konzolo in jo odprite.\n");
}

}  // namespace
}  // namespace vv::shell
