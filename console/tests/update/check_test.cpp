// The update check against the private test server with test-signed packages.
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "support/update_offers.h"
#include "update/update.h"

namespace vv::update {
namespace {

using testing_support::arm_update;
using testing_support::requests_to;
using testing_support::test_server;

// The signed-in client, the update folder and the event log come from the base class. A missing
// file reads as an empty string here, so has() is needed where absence itself matters.
class UpdateCheck : public testing_support::UpdateServerTest {
 protected:
  std::string file(const wchar_t* name) const { return files::read_all(files::join(dir_, name)).value_or(""); }
  bool has(const wchar_t* name) const { return files::exists(files::join(dir_, name)); }
};

TEST_F(UpdateCheck, StagesTheOfferOnceAndAgainWhenTheOfferChanges) {
  const nlohmann::json record = arm_update("ok");
  ASSERT_TRUE(record.is_object());
  auto staged = check_and_stage(client_);
  ASSERT_TRUE(staged.ok()) << staged.error().message;
  EXPECT_EQ(staged.value(), std::optional<std::string>("1.4.80"));
  // The offer is stored next to the package in compact form, and a later check compares the new
  // offer with it. The temporary file must be gone once staging has returned.
  EXPECT_EQ(file(verified_file), compact_json(record));
  EXPECT_FALSE(has(verified_tmp_file));
  EXPECT_EQ(files::size_of(files::join(dir_, package_file)).value_or(0), record["sizeBytes"].get<std::uint64_t>());
  EXPECT_EQ(events(), "update 1.4.80 staged\n");
  const auto asked = test_server().control("GET", "/__test/requests")[0];
  EXPECT_EQ(asked["path"], "/api/updates/latest");
  EXPECT_EQ(asked["query"], "product=Admin&channel=Stable&currentVersion=1.4.72");

  // Already staged: no download, no event line.
  staged = check_and_stage(client_);
  ASSERT_TRUE(staged.ok()) << staged.error().message;
  EXPECT_EQ(staged.value(), std::optional<std::string>("1.4.80"));
  // The count is still the one download of the first check: an unchanged offer is answered from
  // the folder.
  EXPECT_EQ(requests_to("/prenos/paket/"), 1);
  EXPECT_EQ(events(), "update 1.4.80 staged\n");

  // One key of the offer differs: the folder is replaced with the new package.
  const nlohmann::json next = arm_update("ok", "1.4.81");
  staged = check_and_stage(client_);
  ASSERT_TRUE(staged.ok()) << staged.error().message;
  EXPECT_EQ(staged.value(), std::optional<std::string>("1.4.81"));
  // Arming a new offer does not clear the recorded requests, so this total includes the first
  // download.
  EXPECT_EQ(requests_to("/prenos/paket/"), 2);
  EXPECT_EQ(file(verified_file), compact_json(next));
}

TEST_F(UpdateCheck, BrokenPackagesAreRefusedAndNeverStaged) {
  struct Case {
    const char* mode;
    const char* text;
  };
  const Case cases[] = {
      {"tampered", "Kontrolna vsota paketa se ne ujema."},
      {"bad-manifest", "Manifest paketa ni veljaven."},
      {"bad-signature", "Podpis ali velikost paketa ni veljavna."},
      {"long", "Paket je večji od napovedane velikosti."},
      {"short", "Velikost paketa se ne ujema."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mode);
    // A package staged earlier goes when another one is offered.
    files::create_dirs(dir_);
    // Stands for a package staged earlier. Its record differs from the offer, so it must be gone
    // even though the new package then fails; otherwise the old one could still be installed.
    ASSERT_TRUE(files::write_all(files::join(dir_, verified_file), "{}"));
    const nlohmann::json record = arm_update(c.mode);
    auto staged = check_and_stage(client_);
    ASSERT_FALSE(staged.ok());
    EXPECT_EQ(staged.error().message, c.text);
    EXPECT_FALSE(has(verified_file));
    // Checks that no more than the announced size reaches the disk, which matters in the "long"
    // case. A package file that is already deleted counts as 0 and passes.
    EXPECT_LE(files::size_of(files::join(dir_, package_file)).value_or(0), record["sizeBytes"].get<std::uint64_t>());
  }
  // check_and_stage hands the error to its caller and logs nothing; the log line comes from
  // check_thread, as tested below.
  EXPECT_EQ(events(), "");
}

TEST_F(UpdateCheck, NoUpdateLeavesTheFolderAlone) {
  files::create_dirs(dir_);
  ASSERT_TRUE(files::write_all(files::join(dir_, package_file), "partial"));
  // Armed only to obtain a valid package record for the replies below; the next call turns the
  // server's answer to no update.
  const nlohmann::json package = arm_update("ok");
  arm_update("none");
  // An update counts only when updateAvailable is the boolean true. The text "true", a missing key
  // or a reply that is not an object mean no update and are not errors.
  const nlohmann::json replies[] = {
      nullptr,  // the server's own "updateAvailable": false
      {{"updateAvailable", "true"}, {"package", package}},
      {{"package", package}},
      nlohmann::json::array({true}),
  };
  for (const auto& reply : replies) {
    // The null entry comes first, while the server still gives its own answer, because offer()
    // replaces that answer.
    if (!reply.is_null()) offer(reply);
    auto staged = check_and_stage(client_);
    ASSERT_TRUE(staged.ok()) << staged.error().message;
    EXPECT_EQ(staged.value(), std::nullopt) << reply.dump();
  }
  EXPECT_EQ(file(package_file), "partial");
  EXPECT_EQ(requests_to("/prenos/paket/"), 0);
}

TEST_F(UpdateCheck, PackageDataRules) {
  // Digest and signature are not real here. The cases end before either is checked, at the record
  // rules or at the refused download.
  const nlohmann::json good = {{"id", "0f8fad5b-d9cb-469f-a165-70867728950e"},
                               {"version", "1.4.80"},
                               {"sizeBytes", 1000},
                               {"sha256", "00"},
                               {"signature", "AA=="}};
  struct Case {
    const char* key;
    nlohmann::json value;
    bool valid;
  };
  const Case cases[] = {
      {"id", "0f8fad5b-d9cb-469f-a165-70867728950", false},
      {"id", "0f8fad5b-d9cb-469f-a165-70867728950ee", false},
      {"id", "0f8fad5b-d9cb-469f-a165-70867728950g", false},
      {"id", "../../api/x/0f8fad5b-d9cb-469f-a1650", false},
      {"id", "0F8FAD5BD9CB469FA16570867728950E0000", true},
      {"id", 5, false},
      {"sizeBytes", 0, false},
      {"sizeBytes", 536870913, false},
      {"sizeBytes", -5, false},
      {"sizeBytes", 1024.5, false},
      {"sizeBytes", "1000", false},
      {"sizeBytes", 536870912, true},
      {"version", "1.4.72", false},
      {"version", "1.4.72.0", false},
      {"version", "1.4.100000", false},
      {"version", "1.4.7.2.1", false},
      {"version", "2.0-beta", false},
      {"version", "1.4.73", true},
      {"version", "2", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.key) + "=" + c.value.dump());
    nlohmann::json package = good;
    package[c.key] = c.value;
    offer({{"updateAvailable", true}, {"package", package}});
    auto staged = check_and_stage(client_);
    ASSERT_FALSE(staged.ok());
    // A valid record goes on to the download, which this server refuses.
    if (c.valid)
      EXPECT_EQ(staged.error().message, "Paket ne obstaja.");
    else
      EXPECT_EQ(staged.error().message, "package data not valid");
  }
}

TEST_F(UpdateCheck, BackgroundCheckFillsTheSlotOrWritesTheFailure) {
  (void)take_staged_version();
  arm_update("tampered");
  // Called directly and not on a thread of its own, so its result is complete when the call
  // returns.
  check_thread(client_);
  EXPECT_EQ(events(), "update check: Kontrolna vsota paketa se ne ujema.\n");
  EXPECT_EQ(take_staged_version(), std::nullopt);

  arm_update("ok");
  check_thread(client_);
  EXPECT_EQ(take_staged_version(), std::optional<std::string>("1.4.80"));
  // Taking the version empties the slot, so a staged update is announced once. The slot outlives a
  // test, which is why these tests empty it first.
  EXPECT_EQ(take_staged_version(), std::nullopt);
  EXPECT_EQ(client_.use_count(), 1);  // the thread's reference is gone
}

TEST_F(UpdateCheck, BackgroundCheckEndsAtOnceWhileTheFolderIsBusy) {
  (void)take_staged_version();
  arm_update("ok");
  {
    std::lock_guard<std::mutex> busy(folder_lock());
    // Runs on another thread because a thread may not try to lock a std::mutex it already holds.
    // If the check waited for the lock, join() would never return.
    std::thread(check_thread, client_).join();
  }
  // The lock is tried before anything else: the server is not asked and the folder is not even
  // created.
  EXPECT_EQ(requests_to("/api/updates/latest"), 0);
  EXPECT_EQ(take_staged_version(), std::nullopt);
  EXPECT_FALSE(files::exists(dir_));
  EXPECT_EQ(events(), "");
}

}  // namespace
}  // namespace vv::update
