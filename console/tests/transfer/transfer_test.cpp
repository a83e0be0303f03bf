// Transfers against the private test server, whose fake agent keeps the
// customer's files: uploads in pieces, resuming, a refreshed token, downloads
// with their checksum and the customer's places.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/api.h"
#include "base/files.h"
#include "base/threads.h"
#include "base/utf.h"
#include "log/log.h"
#include "sha256/sha256.h"
#include "support/base64.h"
#include "support/checked.h"
#include "support/temp_dir.h"
#include "support/test_server.h"
#include "transfer/transfer.h"
#include "transfer/transfer_rules.h"

namespace vv::transfer {
namespace {

using testing_support::base64;
using testing_support::test_server;

// The ranges expected below put 4 * mib = 4194304 bytes in one piece, so a file of 10 * mib goes
// as 4 + 4 + 2 MiB.
constexpr std::uint64_t mib = 1048576;
// The id the test server gives to the first transfer after a reset; the second one in a test gets
// 00000002-... instead. Knowing it beforehand lets a test script an answer for a transfer that
// does not exist yet.
const std::string first_id = "00000001-0000-4000-8000-000000000000";

// Gives the same bytes for the same n, so a test can compute the expected digest from its own
// copy. The low byte of i * 7 runs through 256 values, and i / 4096 shifts that run by one every
// 4096 bytes: byte 0 is 0, byte 4096 is (28672 + 1) & 0xFF = 1. The whole sequence repeats after
// 256 * 4096 bytes, which is 1 MiB.
std::string pattern_bytes(std::uint64_t n) {
  std::string s(n, '\0');
  for (std::uint64_t i = 0; i < n; ++i) s[i] = static_cast<char>((i * 7 + i / 4096) & 0xFF);
  return s;
}

// The test server outlives a single test, so SetUp resets it and signs in a new client, while
// files go to a folder that lasts for one test. Tests then compare three views: what the call
// returned, which requests the server recorded, and what the fake agent stored.
class TransferTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // This folder serves the whole suite; TearDown removes only the folder of a single test.
    static const std::wstring dir = testing_support::make_temp_dir(L"transfer-log");
    SetEnvironmentVariableW(L"RUVEDIRADORUZ_ADMIN_DATA", dir.c_str());
    log::open();
    // Shortens the wait between polls to 20 ms for the whole process, so that waiting for the
    // server does not dominate the run time.
    set_poll_interval_for_tests(std::chrono::milliseconds(20));
  }
  // A failed ASSERT here makes GoogleTest skip the test body, so a missing server shows up as one
  // clear message instead of a row of failed transfers.
  void SetUp() override {
    ASSERT_NE(test_server().port, 0) << "no test server";
    // The two resets belong together: after them the recorded requests count from zero and
    // transfer ids start at first_id again. Tests that count requests or name a transfer's path
    // depend on both.
    test_server().control("POST", "/__test/reset");
    test_server().control("POST", "/__test/transfers", {{"reset", true}});
    dir = testing_support::make_temp_dir(L"transfer");
    client = testing_support::checked(api::connect(test_server().http()));
    ASSERT_TRUE(api::store_auth_reply(client, test_server().control("POST", "/__test/auth/issue")));
  }
  void TearDown() override { testing_support::remove_tree(dir); }

  // Uses EXPECT because ASSERT needs a function returning void. Writing the same name again
  // replaces the content, which the checksum tests use in their loops.
  std::wstring write_file(const wchar_t* name, const std::string& content) {
    const std::wstring path = files::join(dir, name);
    EXPECT_TRUE(files::write_all(path, content).ok());
    return path;
  }
  // Returns the recorded requests in the server's order, which is why tests may index them. The
  // path is matched as a prefix: "/api/transfers" also takes in paths below it, while
  // "/api/transfers/" leaves out the create request itself.
  static std::vector<nlohmann::json> requests(const char* method, const std::string& path_prefix) {
    std::vector<nlohmann::json> out;
    for (const auto& r : test_server().control("GET", "/__test/requests"))
      if (r["method"] == method && r["path"].get<std::string>().starts_with(path_prefix)) out.push_back(r);
    return out;
  }
  // Under "files" the server keeps the hex SHA-256 of each stored file, keyed by its path on the
  // customer's computer, so uploads are compared by digest and not by content.
  static nlohmann::json server_state() { return test_server().control("GET", "/__test/transfers"); }
  // Makes the server answer the given request with this status for the stated number of times,
  // after which it handles the request normally again.
  static void script(const std::string& method, const std::string& path, int status, int times) {
    test_server().control("POST", "/__test/script",
                          {{"method", method}, {"path", path}, {"status", status}, {"body", "{\"title\":\"x\"}"},
                           {"times", times}});
  }

  std::wstring dir;
  api::Client client;
};

TEST_F(TransferTest, TenMebibytesGoAsThreePiecesWithExactRanges) {
  const std::string content = pattern_bytes(10 * mib);
  const std::wstring path = write_file(L"velika.bin", content);
  std::vector<std::uint64_t> progress;
  auto reply = upload_transfer(client, "dev-1", path, "C:\\Users\\Ana\\velika.bin", false,
                               [&](std::uint64_t done) { progress.push_back(done); });
  ASSERT_TRUE(reply.ok()) << reply.error().message;
  EXPECT_EQ(reply.value()["status"], "Completed");
  const auto puts = requests("PUT", "/api/transfers/");
  ASSERT_EQ(puts.size(), 3u);
  // Both ends of a range are inclusive: 0-4194303 is 4194304 bytes, and the last range,
  // 8388608-10485759, is the remaining 2097152 bytes.
  EXPECT_EQ(puts[0]["headers"]["Content-Range"], "bytes 0-4194303/10485760");
  EXPECT_EQ(puts[1]["headers"]["Content-Range"], "bytes 4194304-8388607/10485760");
  EXPECT_EQ(puts[2]["headers"]["Content-Range"], "bytes 8388608-10485759/10485760");
  // Progress is the running total after each piece, not the size of the piece, so the last value
  // equals the file size.
  EXPECT_EQ(progress, (std::vector<std::uint64_t>{4 * mib, 8 * mib, 10 * mib}));
  const std::string sum = sha256::to_hex(sha256::digest(content));
  EXPECT_EQ(server_state()["files"]["C:\\Users\\Ana\\velika.bin"], sum);
  const auto create = requests("POST", "/api/transfers");
  // Since the path is matched as a prefix, a count of one also shows that no other POST was sent
  // below it. The body carries the digest of the whole file, so the file has to be hashed before
  // its first piece goes out.
  ASSERT_EQ(create.size(), 1u);
  const auto body = nlohmann::json::parse(create[0]["body"].get<std::string>());
  EXPECT_EQ(body["sha256"], sum);
  EXPECT_EQ(body["sizeBytes"], 10 * mib);
  EXPECT_EQ(body["fileName"], "velika.bin");
}

TEST_F(TransferTest, AnInterruptedUploadResumesWhereTheServerStopped) {
  const std::string content = pattern_bytes(10 * mib);
  const std::wstring path = write_file(L"velika.bin", content);
  // The server takes one piece and breaks the next one, so the first call has to end with 503
  // after 4 MiB.
  test_server().control("POST", "/__test/transfers", {{"fail_after", 1}});
  std::vector<std::uint64_t> progress;
  auto first = upload_transfer(client, "dev-1", path, "C:\\x\\velika.bin", false,
                               [&](std::uint64_t done) { progress.push_back(done); });
  ASSERT_FALSE(first.ok());
  EXPECT_EQ(first.error().status, 503);
  // The broken piece is not reported: progress counts only what the server accepted.
  EXPECT_EQ(progress, std::vector<std::uint64_t>{4 * mib});

  // The test passes no transfer id or offset, just the same file and target, so finding the
  // earlier transfer and its position is up to upload_transfer.
  auto second = upload_transfer(client, "dev-1", path, "C:\\x\\velika.bin", false, nullptr);
  ASSERT_TRUE(second.ok()) << second.error().message;
  const auto puts = requests("PUT", "/api/transfers/");
  ASSERT_EQ(puts.size(), 4u);  // one good, one broken, then the rest from 4 MiB
  // Entries 0 and 1 belong to the first call. The second call starts at index 2, with the range
  // that broke, and never sends bytes 0-4194303 again.
  EXPECT_EQ(puts[2]["headers"]["Content-Range"], "bytes 4194304-8388607/10485760");
  EXPECT_EQ(puts[3]["headers"]["Content-Range"], "bytes 8388608-10485759/10485760");
  EXPECT_EQ(server_state()["files"]["C:\\x\\velika.bin"], sha256::to_hex(sha256::digest(content)));
}

TEST_F(TransferTest, APieceRefusedWithExpiredSignInIsSentOnceMore) {
  const std::wstring path = write_file(L"mala.txt", "vsebina");
  script("PUT", "/api/transfers/" + first_id + "/content", 401, 1);
  auto reply = upload_transfer(client, "dev-1", path, "C:\\x\\mala.txt", false, nullptr);
  ASSERT_TRUE(reply.ok()) << reply.error().message;
  EXPECT_EQ(requests("PUT", "/api/transfers/").size(), 2u);
  EXPECT_EQ(server_state()["files"]["C:\\x\\mala.txt"], sha256::to_hex(sha256::digest("vsebina")));

  // Starts the second half afresh, so that the next transfer is first_id again and the PUT count
  // begins at zero.
  test_server().control("POST", "/__test/reset");
  test_server().control("POST", "/__test/transfers", {{"reset", true}});
  // Three refusals are scripted although two requests are expected: a client that kept retrying
  // would show up as a third PUT instead of succeeding by chance.
  script("PUT", "/api/transfers/" + first_id + "/content", 401, 3);
  auto refused = upload_transfer(client, "dev-1", path, "C:\\x\\mala.txt", false, nullptr);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().status, 401);
  EXPECT_EQ(requests("PUT", "/api/transfers/").size(), 2u);
}

TEST_F(TransferTest, APieceSentAgainAfterA401KeepsItsBytesWhileTheNextIsReadAhead) {
  const std::string content = pattern_bytes(10 * mib);
  const std::wstring path = write_file(L"velika.bin", content);
  script("PUT", "/api/transfers/" + first_id + "/content", 401, 1);
  auto reply = upload_transfer(client, "dev-1", path, "C:\\x\\velika.bin", false, nullptr);
  ASSERT_TRUE(reply.ok()) << reply.error().message;
  const auto puts = requests("PUT", "/api/transfers/");
  ASSERT_EQ(puts.size(), 4u);
  // The single 401 hits the first piece, so its range appears twice, and the three pieces take
  // four requests in all. The digest below must still be that of the whole file.
  for (std::size_t i : {0u, 1u}) EXPECT_EQ(puts[i]["headers"]["Content-Range"], "bytes 0-4194303/10485760");
  EXPECT_EQ(puts[2]["headers"]["Content-Range"], "bytes 4194304-8388607/10485760");
  EXPECT_EQ(puts[3]["headers"]["Content-Range"], "bytes 8388608-10485759/10485760");
  EXPECT_EQ(server_state()["files"]["C:\\x\\velika.bin"], sha256::to_hex(sha256::digest(content)));
}

TEST_F(TransferTest, AnEmptyFileSendsNoContent) {
  const std::wstring path = write_file(L"prazna.txt", "");
  auto reply = upload_transfer(client, "dev-1", path, "C:\\x\\prazna.txt", false, nullptr);
  ASSERT_TRUE(reply.ok()) << reply.error().message;
  // The transfer is created even for an empty file, with size 0 and the digest of no bytes; only
  // the PUTs are left out, since there is no range to send.
  EXPECT_EQ(reply.value()["id"], first_id);
  EXPECT_TRUE(requests("PUT", "/api/transfers/").empty());
  const auto body = nlohmann::json::parse(requests("POST", "/api/transfers")[0]["body"].get<std::string>());
  EXPECT_EQ(body["sha256"], "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(body["sizeBytes"], 0);
}

TEST_F(TransferTest, ADownloadLandsOnlyWithAMatchingChecksum) {
  // The extra 17 bytes make the last part of the download an incomplete one.
  const std::string content = pattern_bytes(3 * mib + 17);
  test_server().control("POST", "/__test/transfers",
                        {{"files", {{"C:\\Users\\Ana\\porocilo.pdf", base64(content)}, {"C:\\a\\slaba.txt", base64("x")}}},
                         {"wrong_sha", {{"C:\\a\\slaba.txt", std::string(64, 'A')}}}});
  const std::wstring target = files::join(dir, L"porocilo.pdf");
  // An older file already stands at the target, and a download that passes its checksum has to
  // replace it.
  ASSERT_TRUE(files::write_all(target, "stara").ok());
  std::uint64_t last = 0;
  Status got = download_transfer(client, "dev-1", "C:\\Users\\Ana\\porocilo.pdf", target, nullptr,
                                 [&](std::uint64_t n) { last = n; });
  ASSERT_TRUE(got.ok()) << got.error().message;
  EXPECT_EQ(files::read_all(target).value_or(""), content);
  EXPECT_EQ(last, content.size());
  // The download is collected beside the target, in a file named after the target without its
  // extension, then the transfer id, then .part. It must be gone after success and, as checked
  // below, after a mismatch too.
  EXPECT_FALSE(files::exists(files::join(dir, L"porocilo." + widen(first_id) + L".part")));

  const std::wstring bad = files::join(dir, L"slaba.txt");
  Status refused = download_transfer(client, "dev-1", "C:\\a\\slaba.txt", bad, nullptr, nullptr);
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error().message, checksum_mismatch_text);
  EXPECT_FALSE(files::exists(bad));
  // This is the second transfer since the reset, hence the id starting with 00000002.
  EXPECT_FALSE(files::exists(files::join(dir, L"slaba.00000002-0000-4000-8000-000000000000.part")));

  Status missing = download_transfer(client, "dev-1", "C:\\ni\\je.txt", files::join(dir, L"je.txt"), nullptr, nullptr);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "Datoteka pri stranki ne obstaja.");
  // The path is the same missing one as above, yet the answer is the cancellation text: a cancel
  // function that returns true at once ends the call before the customer's side can report the
  // missing file.
  Status cancelled = download_transfer(client, "dev-1", "C:\\ni\\je.txt", files::join(dir, L"je.txt"),
                                       [] { return true; }, nullptr);
  ASSERT_FALSE(cancelled.ok());
  EXPECT_EQ(cancelled.error().message, "prekinjeno");
}

TEST_F(TransferTest, AFileGoesToThePlaceUnderAFreeName) {
  const std::wstring path = write_file(L"Datoteka.txt", "ena");
  test_server().control("POST", "/__test/transfers",
                        {{"files", {{"C:\\Users\\Ana\\Downloads\\Datoteka.txt", base64("old")}}},
                         {"places", {{{"name", "Namizje"}, {"path", "C:\\Users\\Ana\\Desktop"}},
                                     {{"name", "Prenosi"}, {"path", "C:\\Users\\Ana\\Downloads\\\\"}}}}});
  auto sent = send_file_to_place(client, "dev-1", path, "Prenosi", nullptr);
  ASSERT_TRUE(sent.ok()) << sent.error().message;
  // Datoteka.txt is taken, so the second attempt uses "Datoteka (2).txt". The place was given with
  // two trailing backslashes, and the result has just one separator.
  EXPECT_EQ(sent.value(), "C:\\Users\\Ana\\Downloads\\Datoteka (2).txt");
  const auto places = requests("POST", "/api/devices/dev-1/commands/fs.places");
  // The places are asked for once, even though two names were tried.
  ASSERT_EQ(places.size(), 1u);
  EXPECT_EQ(places[0]["body"], "{}");

  // The desktop gets one attempt only.
  test_server().control("POST", "/__test/transfers",
                        {{"files", {{"C:\\Users\\Ana\\Desktop\\Datoteka.txt", base64("old")}}},
                         {"places", {{{"name", "Namizje"}, {"path", "C:\\Users\\Ana\\Desktop"}}}}});
  auto busy = send_file_to_place(client, "dev-1", path, "Namizje", nullptr);
  ASSERT_FALSE(busy.ok());
  EXPECT_EQ(busy.error().status, 409);
  // Two create requests came from the first call, for the taken name and for the free one, and one
  // from the desktop attempt that ended with 409.
  EXPECT_EQ(requests("POST", "/api/transfers").size(), 3u);

  // With no places at all, the missing desktop is what gets reported, even though "Prenosi" was
  // asked for.
  test_server().control("POST", "/__test/transfers", {{"places", nlohmann::json::array()}});
  auto nobody = send_file_to_place(client, "dev-1", path, "Prenosi", nullptr);
  ASSERT_FALSE(nobody.ok());
  EXPECT_EQ(nobody.error().message, no_desktop_text);
}

TEST_F(TransferTest, TheChecksumOfAFileIsItsSha256) {
  // Around the buffer size and across several ring turns, with its reading thread and without one.
  for (bool threads_refused : {false, true}) {
    // The switch holds for the whole process and is put back after the loop. The checks inside are
    // EXPECTs, so a failure cannot return early and leave it on for later tests.
    threads::fail_starts_for_tests(threads_refused);
    // With a 1 MiB buffer these are an empty file, one byte below, exactly at and one byte above a
    // full buffer, then 3 and 10 reads with short last ones of 3 and 5 bytes.
    for (std::uint64_t size : {std::uint64_t{0}, mib - 1, mib, mib + 1, 2 * mib + 3, 9 * mib + 5}) {
      const std::string content = pattern_bytes(size);
      EXPECT_EQ(sha256_file(write_file(L"h.bin", content)).value_or(""), sha256::to_hex(sha256::digest(content)))
          << size << (threads_refused ? " without threads" : "");
    }
    EXPECT_FALSE(sha256_file(files::join(dir, L"ni.bin")).ok());
  }
  threads::fail_starts_for_tests(false);
}

// The test above compares two routes through the same SHA-256 code, so an error common to both
// would pass there. Fixed digests close that gap.
TEST_F(TransferTest, TheChecksumOfKnownBytesIsTheirKnownSha256) {
  const struct {
    std::string content;
    const char* hex;
  } cases[] = {
      {"", "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"},
      {"abc", "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1"},
      {std::string(1000000, 'a'), "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"},
  };
  // A failed read becomes an empty string, which matches no digest. The message shows the size
  // because one of the contents is a million characters long.
  for (const auto& c : cases) EXPECT_EQ(sha256_file(write_file(L"k.bin", c.content)).value_or(""), c.hex) << c.content.size();
}

TEST_F(TransferTest, ADownloadWithoutItsThreadsLandsTheSameBytes) {
  const std::string content = pattern_bytes(5 * mib + 9);
  test_server().control("POST", "/__test/transfers", {{"files", {{"C:\\a\\velika.bin", base64(content)}}}});
  threads::fail_starts_for_tests(true);
  const std::wstring target = files::join(dir, L"velika.bin");
  Status got = download_transfer(client, "dev-1", "C:\\a\\velika.bin", target, nullptr, nullptr);
  // Switched back before the first ASSERT, which would otherwise return from the test and leave
  // later tests without threads.
  threads::fail_starts_for_tests(false);
  ASSERT_TRUE(got.ok()) << got.error().message;
  EXPECT_EQ(files::read_all(target).value_or(""), content);
}

}  // namespace
}  // namespace vv::transfer
