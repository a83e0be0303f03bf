// The workers of the main window against the test server: one reply each over
// its slot with a wake-up, downloads that leave no partial file, the multipart
// upload as the server receives it, the device list and the favourites, and
// the pick lists of the action forms.
#include <gtest/gtest.h>

#include <windows.h>

#include "base/files.h"
#include "pages/action_form.h"
#include "pages/action_run.h"
#include "fleet/device_list.h"
#include "base/worker.h"
#include "pages/request_workers.h"
#include "support/update_offers.h"

namespace vv::shell {
namespace {

using testing_support::test_server;

// Gives each test a clean server state and a hidden window for the workers to wake. The helpers
// script the server's replies, read back what it recorded and wait for a worker, so a test can
// compare the reply with the requests that were really sent.
class ShellWorkers : public testing_support::UpdateServerTest {
 protected:
  // The recorded requests whose path starts with the prefix.
  static std::vector<nlohmann::json> requests(const std::string& prefix) {
    std::vector<nlohmann::json> out;
    // The server records the requests of every path. A prefix also matches longer paths, so
    // "/api/devices" would include a favourite change below it.
    for (const auto& r : test_server().control("GET", "/__test/requests"))
      if (r["path"].get<std::string>().rfind(prefix, 0) == 0) out.push_back(r);
    return out;
  }
  // Sets the server's answer for one method and path. The body may be JSON or plain text, which
  // the download tests use for file contents.
  static void script(const std::string& method, const std::string& path, int status, const nlohmann::json& body) {
    test_server().control("POST", "/__test/script",
                          {{"method", method}, {"path", path}, {"status", status}, {"body", body}});
  }
  // Waits in the message queue for the worker's WM_APP; then the reply is there.
  template <class T>
  static std::optional<T> wait_reply(Pending<T>& slot, HWND window) {
    // The slot is read before each wait, so a reply that is already there is not missed. A wait
    // ends after 100 ms at the latest, which bounds the whole loop to about a minute. WM_APP
    // messages alone are removed, and each is counted as a wake-up.
    for (int i = 0; i < 600; ++i) {
      if (std::optional<T> reply = slot.take()) return reply;
      MSG msg;
      if (MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_POSTMESSAGE) == WAIT_OBJECT_0)
        while (PeekMessageW(&msg, window, WM_APP, WM_APP, PM_REMOVE)) ++wakeups_;
    }
    return std::nullopt;
  }
  void SetUp() override {
    UpdateServerTest::SetUp();
    test_server().control("POST", "/__test/shell", {{"reset", true}});
    // A message-only window is never shown but has a message queue, which is all the workers need
    // for posting their wake-up.
    window_ = CreateWindowExW(0, L"STATIC", L"w", 0, 0, 0, 1, 1, HWND_MESSAGE, nullptr, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    wakeups_ = 0;
  }
  void TearDown() override {
    DestroyWindow(window_);
    UpdateServerTest::TearDown();
  }
  HWND window_ = nullptr;
  // Static because the static wait_reply counts into it; that is why SetUp has to set it back to 0
  // for each test.
  static inline int wakeups_ = 0;
};

TEST_F(ShellWorkers, AWorkerRepliesOnceWakesTheWindowAndDropsItsClient) {
  Pending<api::ApiResult> slot;
  // The lambda holds its own reference to the client and moves it into the worker function, so the
  // reference is gone when the request ends and not when the slot is destroyed.
  ASSERT_TRUE(start_request(slot, window_, [c = client_]() mutable { return pages::fetch_dashboard_thread(std::move(c)); }));
  EXPECT_TRUE(slot.busy());
  const std::optional<api::ApiResult> reply = wait_reply(slot, window_);
  ASSERT_TRUE(reply);
  ASSERT_TRUE(*reply) << reply->error().message;
  EXPECT_EQ(reply->value()["activeSessions"], 1);
  EXPECT_FALSE(slot.busy());
  // Checked right after the reply was taken, so the worker has to release its client before it
  // hands the reply over. One owner remains, the fixture.
  EXPECT_EQ(client_.use_count(), 1);
  // The wake-up was posted (it may be taken with the reply's own poll).
  MSG msg;
  while (PeekMessageW(&msg, window_, WM_APP, WM_APP, PM_REMOVE)) ++wakeups_;
  EXPECT_EQ(wakeups_, 1);
}

TEST_F(ShellWorkers, ADroppedSlotDiscardsTheReplyQuietly) {
  {
    Pending<api::ApiResult> slot;
    ASSERT_TRUE(start_request(slot, window_, [c = client_]() mutable { return pages::fetch_alerts_thread(std::move(c)); }));
  }
  // The worker still finishes and wakes the window.
  MSG msg;
  // The message is looked for before each wait, up to 600 times 100 ms. There is no slot left to
  // ask, so the wake-up is the one sign that the worker finished.
  for (int i = 0; i < 600 && !PeekMessageW(&msg, window_, WM_APP, WM_APP, PM_REMOVE); ++i)
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 100, QS_POSTMESSAGE);
  EXPECT_EQ(msg.message, static_cast<UINT>(WM_APP));
  EXPECT_EQ(requests("/api/alerts").size(), 1u);
}

TEST_F(ShellWorkers, DownloadIsRenamedIntoPlaceOnlyWhenComplete) {
  const std::wstring target = files::join(root_, L"poročilo.csv");
  script("GET", "/api/reports/r1", 200, "a;b\n1;2\n");
  api::ApiResult ok = pages::download_to_file_thread(client_, "/api/reports/r1", target);
  ASSERT_TRUE(ok) << ok.error().message;
  // The reply names the saved file, so the caller can show where it went.
  EXPECT_EQ(ok.value(), (nlohmann::json{{"shranjeno", narrow(target)}}));
  EXPECT_EQ(files::read_all(target).value_or(""), "a;b\n1;2\n");
  // The bytes go to a temporary path first and are renamed at the end. After success and after
  // failure alike, nothing may remain there.
  EXPECT_FALSE(files::exists(pages::download_temp_path(target)));

  const std::wstring failed = files::join(root_, L"manjka.csv");
  script("GET", "/api/reports/r2", 404, {{"title", "Poročila ni."}});
  const api::ApiResult missing = pages::download_to_file_thread(client_, "/api/reports/r2", failed);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().status, 404);
  EXPECT_FALSE(files::exists(failed));
  EXPECT_FALSE(files::exists(pages::download_temp_path(failed)));

  // An existing file is replaced only by a complete download.
  script("GET", "/api/reports/r1", 500, "napaka");
  // The 500 reply has a body too. It must not reach the target, which keeps the two lines from the
  // first download.
  EXPECT_FALSE(pages::download_to_file_thread(client_, "/api/reports/r1", target));
  EXPECT_EQ(files::read_all(target).value_or(""), "a;b\n1;2\n");

  const api::ApiResult no_folder =
      pages::download_to_file_thread(client_, "/api/reports/r1", files::join(root_, L"ni-mape\\x.csv"));
  ASSERT_FALSE(no_folder);
  // Status 0 tells a local failure, here a folder that does not exist, from an answer of the
  // server such as the 404 above. The message still has to say something.
  EXPECT_EQ(no_folder.error().status, 0);
  EXPECT_FALSE(no_folder.error().message.empty());
}

TEST_F(ShellWorkers, MultipartUploadAsTheServerReceivesIt) {
  script("POST", "/api/backups/import", 200, {{"imported", 1}});
  const api::ApiResult reply =
      pages::upload_file_multipart_thread(client_, "/api/backups/import", "kopija \"1\".zip", std::string("PK\x03\x04\r\n", 6));
  ASSERT_TRUE(reply) << reply.error().message;
  EXPECT_EQ(reply.value(), (nlohmann::json{{"imported", 1}}));
  const auto sent = requests("/api/backups/import");
  ASSERT_EQ(sent.size(), 1u);
  const std::string type = sent[0]["headers"]["Content-Type"].get<std::string>();
  ASSERT_EQ(type, "multipart/form-data; boundary=----tnax6h4z2u");  // the bytes do not hold it
  const std::string boundary = type.substr(type.find('=') + 1);
  EXPECT_EQ(sent[0]["body"].get<std::string>(),
            "--" + boundary +
                "\r\nContent-Disposition: form-data; name=\"file\"; filename=\"kopija %221%22.zip\"\r\n"
                "Content-Type: application/octet-stream\r\n\r\nPK\x03\x04\r\n\r\n--" +
                boundary + "--\r\n");
}

TEST_F(ShellWorkers, DeviceListDropsTheSecondRegistrationAndCountsSessions) {
  fleet::DeviceListState list;
  // Starts from 5 so that the 1 expected later can only come from the dashboard reply.
  list.active_sessions->store(5);
  ASSERT_TRUE(fleet::start_device_list_fetch(list, window_, client_));
  // The second call returns true because a fetch is under way. The single recorded request for
  // each path below shows that it did not start another.
  EXPECT_TRUE(fleet::start_device_list_fetch(list, window_, client_));  // one at a time: nothing new starts
  std::optional<fleet::DeviceListReply> reply = wait_reply(list.list_reply, window_);
  ASSERT_TRUE(reply);
  ASSERT_TRUE(*reply) << reply->error().message;
  std::vector<std::string> ids;
  for (const auto& row : reply->value()) ids.push_back(row["id"].get<std::string>());
  // dev-a2 registered a microsecond later than dev-a1 and takes its place; the
  // all-zero MAC never merges.
  EXPECT_EQ(ids, (std::vector<std::string>{"dev-a2", "dev-b2", "dev-c3", "dev-c4"}));
  EXPECT_EQ(list.active_sessions->load(), 1);
  EXPECT_EQ(requests("/api/dashboard").size(), 1u);
  const auto devices = requests("/api/devices");
  ASSERT_EQ(devices.size(), 1u);
  // The list is asked for as one page of up to 1000 devices, not page by page.
  EXPECT_EQ(devices[0]["query"], "page=1&pageSize=1000");
}

TEST_F(ShellWorkers, DeviceListErrorKeepsTheRows) {
  fleet::DeviceListState list;
  list.rows = {nlohmann::json{{"id", "old"}}};
  script("GET", "/api/devices", 500, {{"title", "Baza ni dosegljiva."}});
  ASSERT_TRUE(fleet::start_device_list_fetch(list, window_, client_));
  // Taking the reply frees the slot, so the loop ends either at the error or once nothing is
  // pending. It polls because this path goes through the list's own take function and not through
  // wait_reply.
  for (int i = 0; i < 600 && list.list_reply.busy(); ++i) {
    if (std::optional<std::string> error = fleet::take_device_list_reply(list, fleet::ListTaker::Page)) {
      EXPECT_EQ(*error, "Baza ni dosegljiva.");
      break;
    }
    Sleep(20);
  }
  // A failed fetch still marks the list as loaded, but leaves the earlier rows in place, so the
  // page keeps showing them beside the error.
  EXPECT_TRUE(list.loaded);
  ASSERT_EQ(list.rows.size(), 1u);
  EXPECT_EQ(list.rows[0]["id"], "old");
}

TEST_F(ShellWorkers, FavouriteChangeIsWrittenIntoTheRows) {
  fleet::DeviceListState list;
  list.rows = {nlohmann::json{{"id", "dev-a1"}}, nlohmann::json{{"id", "dev-b2"}, {"isFavorite", true}}};
  // The last argument is the present state, not the wanted one: false asks to add the device,
  // which is sent as a PUT.
  ASSERT_TRUE(start_request(list.favourite_request, window_,
                         [c = client_]() mutable { return fleet::set_device_favorite(std::move(c), "dev-a1", false); }));
  std::optional<fleet::FavouriteToast> toast;
  for (int i = 0; i < 600 && !toast; ++i, Sleep(20)) toast = fleet::take_favourite_reply(list);
  ASSERT_TRUE(toast);
  EXPECT_FALSE(toast->error);
  EXPECT_EQ(toast->text, "Naprava je dodana med priljubljene.");
  // The row had no isFavorite at all, so a successful change has to add the field, not just turn
  // an existing one around.
  EXPECT_EQ(list.rows[0]["isFavorite"], true);
  const auto put = requests("/api/devices/dev-a1/favorite");
  ASSERT_EQ(put.size(), 1u);
  EXPECT_EQ(put[0]["method"], "PUT");

  ASSERT_TRUE(start_request(list.favourite_request, window_,
                         [c = client_]() mutable { return fleet::set_device_favorite(std::move(c), "nobena", true); }));
  // Without the reset the loop would stop at once on the toast of the first change.
  toast.reset();
  for (int i = 0; i < 600 && !toast; ++i, Sleep(20)) toast = fleet::take_favourite_reply(list);
  ASSERT_TRUE(toast);
  // An unknown device gives an error toast with the server's text behind "Priljubljene: ". The
  // other row, which was a favourite already, stays as it was.
  EXPECT_TRUE(toast->error);
  EXPECT_EQ(toast->text, "Priljubljene: Naprava ne obstaja.");
  EXPECT_EQ(list.rows[1]["isFavorite"], true);
}

TEST_F(ShellWorkers, AnIdCannotLeaveItsPathSegment) {
  (void)fleet::set_device_favorite(client_, "../../auth/logout?x=#", false);
  const auto all = test_server().control("GET", "/__test/requests");
  ASSERT_FALSE(all.empty());
  const auto& last = all.back();
  EXPECT_EQ(last["method"], "PUT");
  // The raw path is compared because a decoded one would show the slashes again and hide whether
  // they were encoded.
  EXPECT_EQ(last["raw_path"], "/api/devices/..%2F..%2Fauth%2Flogout%3Fx%3D%23/favorite");
  EXPECT_TRUE(requests("/api/auth/logout").empty());
  // An empty id is never sent.
  EXPECT_FALSE(fleet::set_device_favorite(client_, "", false));
  // The number of recorded requests is unchanged, so the empty id was refused before anything was
  // sent.
  EXPECT_EQ(test_server().control("GET", "/__test/requests").size(), all.size());
}

TEST_F(ShellWorkers, PickListsKeepGroupsApartFromDevicesWhateverTheirShape) {
  // The devices come inside an "items" object and the groups as a bare array; both shapes have to
  // be read.
  script("GET", "/api/devices", 200, {{"items", {{{"id", "dev-1"}, {"displayName", "Pisarna"}}}}});
  script("GET", "/api/groups", 200, {{{"id", "grp-1"}, {"name", "Blagajne"}}, "brez oblike", 7});
  // The first flag is the one for customers, and being false it sends no request for them, as the
  // last check confirms.
  pages::PickListsReply reply = pages::load_form_pick_lists(client_, false, true, true);
  ASSERT_TRUE(reply) << reply.error().message;
  const std::vector<nlohmann::json>& entries = reply.value().entries;
  // One device and three groups share a single vector. Each group carries "_group": true, and this
  // marker is what tells the two kinds apart. Group items that are not objects become an entry
  // with the marker alone, so they cannot pass for devices.
  ASSERT_EQ(entries.size(), 4u);
  std::size_t pos = 0;
  std::vector<nlohmann::json> devices, groups;
  while (auto d = pages::next_device_entry(entries, pos)) devices.push_back(*d);
  // Each walk moves pos past the entry it returned and skips the other kind, so the second walk
  // has to begin at 0 again.
  pos = 0;
  while (auto g = pages::next_group_entry(entries, pos)) groups.push_back(*g);
  EXPECT_EQ(devices, (std::vector<nlohmann::json>{{{"id", "dev-1"}, {"displayName", "Pisarna"}}}));
  ASSERT_EQ(groups.size(), 3u);
  EXPECT_EQ(groups[0], (nlohmann::json{{"id", "grp-1"}, {"name", "Blagajne"}, {"_group", true}}));
  EXPECT_EQ(groups[1], (nlohmann::json{{"_group", true}}));
  EXPECT_EQ(groups[2], (nlohmann::json{{"_group", true}}));
  EXPECT_TRUE(requests("/api/customers").empty());
}

}  // namespace
}  // namespace vv::shell
