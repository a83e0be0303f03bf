// The offer dialog of the manual update check and the job it puts into the one dialog slot.
#include <gtest/gtest.h>

#include "remote/session_registry.h"
#include "shell/offer_dialog.h"
#include "shell/update_job.h"
#include "support/update_offers.h"

namespace vv::shell {
namespace {

using testing_support::arm_update;

// Feeds server replies to offer_dialog and checks which dialog state comes out: a plain message,
// or a confirmation whose maker builds the download job. The client's reference count shows who
// still holds it: 1 is the fixture alone, 2 means that a confirmation holds it as well. The last
// test takes the maker's job and runs it directly on the test's thread, with no dialog slot in
// between.
class OfferDialog : public testing_support::UpdateServerTest {};

TEST_F(OfferDialog, TextsAndTheJobLeftInTheSlot) {
  const std::string latest = "Imate najnovejšo različico (1.4.72).";
  const std::string restart = "\n\nReriziv se bo po prenosu sama znova zagnala.";
  struct Case {
    nlohmann::json reply;
    std::string text;
    bool confirm;
  };
  // The package decides, not the updateAvailable flag: true without a package offers nothing, and
  // false with a newer package still offers it. A version that is no string, or that differs only
  // by a trailing ".0", counts as nothing new. Sizes are divided by 1048576, so 1572864 gives 1.5;
  // -5 must give 0.0, where plain formatting would print -0.0. Release notes are trimmed, and
  // blank ones drop their paragraph.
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
    pages::DialogState state = offer_dialog(client_, c.reply);
    if (c.confirm) {
      auto* confirm = std::get_if<pages::dialog::JobConfirm>(&state);
      ASSERT_NE(confirm, nullptr);
      EXPECT_EQ(confirm->dialog.title, "Posodobitev konzole");
      EXPECT_EQ(confirm->dialog.text, c.text);
      EXPECT_EQ(confirm->dialog.confirm_label, "Posodobi zdaj");
      EXPECT_EQ(confirm->dialog.cancel_label, std::optional<std::string>("Prekliči"));
      EXPECT_FALSE(confirm->dialog.danger);
      EXPECT_EQ(confirm->kind, "update");
      EXPECT_EQ(client_.use_count(), 2);  // held by the maker alone
    } else {
      auto* message = std::get_if<pages::dialog::Message>(&state);
      ASSERT_NE(message, nullptr);
      EXPECT_EQ(message->dialog.title, "Posodobitev konzole");
      EXPECT_EQ(message->dialog.text, c.text);
      EXPECT_EQ(client_.use_count(), 1);
    }
    state = pages::dialog::Idle{};
    EXPECT_EQ(client_.use_count(), 1);  // a dropped confirmation lets go of the client
  }
}

TEST_F(OfferDialog, NoUpdateDuringASession) {
  const HWND session_window = reinterpret_cast<HWND>(0x2001);
  remote::add_open_session({"Ana", session_window, std::chrono::steady_clock::now()});
  const pages::DialogState state = offer_dialog(client_, {{"package", {{"version", "1.4.80"}, {"sizeBytes", 1000}}}});
  // The session registry is shared by the whole process, so the entry is removed before the first
  // ASSERT can end the test and leave it behind for others.
  remote::remove_open_session(session_window);
  const auto* message = std::get_if<pages::dialog::Message>(&state);
  ASSERT_NE(message, nullptr);
  EXPECT_EQ(message->dialog.text,
            "Na voljo je različica 1.4.80 (imate 1.4.72). Med sejo konzole ne posodobim \xE2\x80\x93 zaprite seje in "
            "poskusite znova.");
}

TEST_F(OfferDialog, ConfirmedJobStagesOrExplains) {
  struct Case {
    const char* version;
    bool staged;
  };
  // "2.0-beta" is offered like any other version, but its job then refuses the package data. The
  // failure comes back as a reply with a message, not as an exception.
  for (const Case c : {Case{"1.4.80", true}, Case{"2.0-beta", false}}) {
    SCOPED_TRACE(c.version);
    const nlohmann::json record = arm_update("ok", c.version);
    pages::DialogState state = offer_dialog(client_, {{"updateAvailable", true}, {"package", record}});
    auto* confirm = std::get_if<pages::dialog::JobConfirm>(&state);
    ASSERT_NE(confirm, nullptr);
    pages::JobBox job = confirm->maker(confirm->dialog);
    // Drops the maker before the job runs, so the job has to carry all it needs. The confirm
    // pointer refers into the old state and must not be used from here on.
    state = pages::dialog::Idle{};
    const api::ApiResult reply = job->run();
    if (c.staged) {
      ASSERT_TRUE(reply.ok()) << reply.error().message;
      EXPECT_EQ(reply.value(), nlohmann::json({{"version", c.version}}));
    } else {
      ASSERT_FALSE(reply.ok());
      EXPECT_EQ(reply.error().message, "Prenos posodobitve ni uspel: package data not valid");
    }
    // The job is still in scope here, so after run nothing in it may hold the client any longer.
    EXPECT_EQ(client_.use_count(), 1);
  }
}

}  // namespace
}  // namespace vv::shell
