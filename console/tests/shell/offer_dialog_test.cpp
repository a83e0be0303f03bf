// The offer dialog of the manual update check and the job it leaves in the slot.
#include <gtest/gtest.h>

#include "remote/session_registry.h"
#include "shell/offer_dialog.h"
#include "shell/update_job.h"
#include "support/update_offers.h"

namespace vv::shell {
namespace {

using testing_support::arm_update;

class OfferDialog : public testing_support::UpdateServerTest {};

TEST_F(OfferDialog, TextsAndTheJobLeftInTheSlot) {
  const std::string latest = "Imate najnovejšo različico (1.4.72).";
  const std::string restart = "\n\nReriziv se bo po prenosu sama znova zagnala.";
  struct Case {
    nlohmann::json reply;
    std::string text;
    bool confirm;
  };
  const Case cases[] = {
      {nullptr, latest, false},
      {{{"updateAvailable", true}}, latest, false},
      {{{"package", {{"version", "1.4.72"}}}}, latest, false},
      {{{"package", {{"version", "1.4.72.0"}}}}, latest, false},
      {{{"package", {{"version", 2}}}}, latest, false},
      {{{"package", "1.4.80"}}, latest, false},
      {{{"updateAvailable", false}, {"package", {{"version", "1.4.80"}, {"sizeBytes", 1572864}, {"releaseNotes", " \n\t "}}}},
       "Na voljo je različica 1.4.80 (1.5 MB). Imate 1.4.72." + restart, true},
      {{{"package", {{"version", "1.5"}, {"sizeBytes", 52428800}, {"releaseNotes", "  Hitrejši seznam naprav.\n"}}}},
       "Na voljo je različica 1.5 (50.0 MB). Imate 1.4.72.\n\nKaj je novo: Hitrejši seznam naprav." + restart, true},
      {{{"package", {{"version", "2.0-beta"}, {"sizeBytes", -5}}}},
       "Na voljo je različica 2.0-beta (0.0 MB). Imate 1.4.72." + restart, true},
      {{{"package", {{"version", "1.4.73"}, {"sizeBytes", 1024.5}}}},
       "Na voljo je različica 1.4.73 (0.0 MB). Imate 1.4.72." + restart, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.dump());
    // Whatever the slot held before is replaced.
    DialogSlot slot{kit::dialog_message("prej", "prej"), make_console_update_job, client_, "update"};
    offer_dialog(slot, client_, c.reply);
    ASSERT_TRUE(slot.dialog.has_value());
    EXPECT_EQ(slot.dialog->title, "Posodobitev konzole");
    EXPECT_EQ(slot.dialog->text, c.text);
    if (c.confirm) {
      EXPECT_EQ(slot.dialog->confirm_label, "Posodobi zdaj");
      EXPECT_EQ(slot.dialog->cancel_label, std::optional<std::string>("Prekliči"));
      EXPECT_FALSE(slot.dialog->danger);
      EXPECT_EQ(slot.job_factory, &make_console_update_job);
      EXPECT_EQ(slot.job_argument, client_);
      EXPECT_EQ(slot.job_tag, "update");
    } else {
      EXPECT_EQ(slot.job_factory, nullptr);
      EXPECT_EQ(slot.job_argument, nullptr);
      EXPECT_EQ(client_.use_count(), 1);
    }
  }
}

TEST_F(OfferDialog, NoUpdateDuringASession) {
  const HWND session_window = reinterpret_cast<HWND>(0x2001);
  remote::add_open_session({"Ana", session_window, std::chrono::steady_clock::now()});
  DialogSlot slot;
  offer_dialog(slot, client_, {{"package", {{"version", "1.4.80"}, {"sizeBytes", 1000}}}});
  remote::remove_open_session(session_window);
  ASSERT_TRUE(slot.dialog.has_value());
  EXPECT_EQ(slot.dialog->text,
            "Na voljo je različica 1.4.80 (imate 1.4.72). Med sejo konzole ne posodobim \xE2\x80\x93 zaprite seje in "
            "poskusite znova.");
  EXPECT_EQ(slot.job_factory, nullptr);
}

TEST_F(OfferDialog, ConfirmedJobStagesOrExplains) {
  struct Case {
    const char* version;
    bool staged;
  };
  for (const Case c : {Case{"1.4.80", true}, Case{"2.0-beta", false}}) {
    SCOPED_TRACE(c.version);
    const nlohmann::json record = arm_update("ok", c.version);
    DialogSlot slot;
    offer_dialog(slot, client_, {{"updateAvailable", true}, {"package", record}});
    ASSERT_NE(slot.job_factory, nullptr);
    shell::JobBox job = slot.job_factory(std::move(slot.job_argument));
    slot = {};
    const api::ApiResult reply = job->run();
    if (c.staged) {
      ASSERT_TRUE(reply.ok()) << reply.error().message;
      EXPECT_EQ(reply.value(), nlohmann::json({{"version", c.version}}));
    } else {
      ASSERT_FALSE(reply.ok());
      EXPECT_EQ(reply.error().message, "Prenos posodobitve ni uspel: package data not valid");
    }
    EXPECT_EQ(client_.use_count(), 1);
  }
}

}  // namespace
}  // namespace vv::shell
