// The confirmed console update as the main window's job, against the test server.
#include <gtest/gtest.h>

#include <thread>

#include "shell/update_job.h"
#include "support/update_offers.h"
#include "update/update.h"

namespace vv::shell {
namespace {

using testing_support::arm_update;
using testing_support::requests_to;

class UpdateJob : public testing_support::UpdateServerTest {};

TEST_F(UpdateJob, RepliesWithTheStagedVersionOrTheTechniciansText) {
  struct Case {
    const char* mode;
    const char* version;
    std::string error;
  };
  // Four outcomes: a good package, one whose checksum does not match, one with the version
  // "2.0-beta", which is refused, and no offer at all. An empty error text marks the case that
  // succeeds.
  const Case cases[] = {
      {"ok", "1.4.80", ""},
      {"tampered", "1.4.80", "Prenos posodobitve ni uspel: Kontrolna vsota paketa se ne ujema."},
      {"ok", "2.0-beta", "Prenos posodobitve ni uspel: package data not valid"},
      {"none", "1.4.80", "Posodobitev ni več na voljo."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.mode) + " " + c.version);
    arm_update(c.mode, c.version);
    pages::JobBox job = make_console_update_job(client_);
    // The job holds a second reference until it has run. It must drop it in run() itself, because
    // the job object still exists when the count is 1 again.
    EXPECT_EQ(client_.use_count(), 2);
    api::ApiResult reply = job->run();
    EXPECT_EQ(client_.use_count(), 1);  // the job let go of its reference
    if (c.error.empty()) {
      ASSERT_TRUE(reply.ok()) << reply.error().message;
      EXPECT_EQ(reply.value(), nlohmann::json({{"version", c.version}}));
    } else {
      ASSERT_FALSE(reply.ok());
      EXPECT_EQ(reply.error().message, c.error);
      EXPECT_EQ(reply.error().status, 0);
      EXPECT_FALSE(reply.error().code.has_value());
    }
  }
  // The manual check leaves the background check's slot alone.
  EXPECT_EQ(update::take_staged_version(), std::nullopt);
}

TEST_F(UpdateJob, WaitsWhileAnotherCheckWorksOnTheFolder) {
  arm_update("ok");
  // Starts as an error, so a successful reply at the end can only come from the worker.
  api::ApiResult reply = api::plain_error("-");
  std::thread worker;
  {
    // With the folder lock held, the job must not even ask for the latest version; 300 ms give it
    // time to do so wrongly. The block ends before join(), because joining with the lock still
    // held would never return.
    std::lock_guard<std::mutex> busy(update::folder_lock());
    worker = std::thread([&] { reply = download_console_update_job(client_); });
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    EXPECT_EQ(requests_to("/api/updates/latest"), 0);
  }
  worker.join();
  ASSERT_TRUE(reply.ok()) << reply.error().message;
  EXPECT_EQ(reply.value(), nlohmann::json({{"version", "1.4.80"}}));
}

}  // namespace
}  // namespace vv::shell
