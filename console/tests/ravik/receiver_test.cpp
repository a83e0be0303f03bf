// The receiver prepared and started against the test server: the fake
// receiver program arrives in a ZIP package, is checked, unpacked and
// started, and its pipe messages set the run state.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "api/api.h"
#include "base/files.h"
#include "log/log.h"
#include "ravik/receiver.h"
#include "sha256/sha256.h"
#include "support/base64.h"
#include "support/checked.h"
#include "support/temp_dir.h"
#include "support/test_server.h"
#include "support/zip_builder.h"

namespace vv::ravik {
namespace {

using testing_support::base64;
using testing_support::test_server;

// Builds the path of the fake receiver from the build folder in the environment. A path that
// starts with a slash comes from a Unix host, where Wine shows the root as drive Z:, so "/b"
// becomes "Z:\b".
std::wstring fake_program() {
  std::wstring dir = files::env(L"VV_BINARY_DIR");
  for (auto& c : dir)
    if (c == L'/') c = L'\\';
  if (!dir.empty() && dir[0] == L'\\') dir = L"Z:" + dir;
  return dir + L"\\console\\tests\\ravik\\ravik_fake_receiver.exe";
}

// Gives each test its own folder, a freshly reset server, a signed-in client and the bytes of the
// fake receiver. Tests pack those bytes into a package, start it with prepare_and_start and follow
// the run state that its pipe messages set.
class ReceiverTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    // Static, so the folder's name is made once; the variable is set before the log opens.
    static const std::wstring dir = testing_support::make_temp_dir(L"ravik-log");
    SetEnvironmentVariableW(L"RUVEDIRADORUZ_ADMIN_DATA", dir.c_str());
    log::open();
  }
  void SetUp() override {
    ASSERT_NE(test_server().port, 0) << "no test server";
    // The reset comes before the sign-in and before any package is served, so download counts in
    // each test start from nothing. If an ASSERT fails here, GoogleTest skips the test body but
    // still runs TearDown.
    test_server().control("POST", "/__test/reset");
    dir = testing_support::make_temp_dir(L"ravik");
    client = testing_support::checked(api::connect(test_server().http()));
    ASSERT_TRUE(api::store_auth_reply(client, test_server().control("POST", "/__test/auth/issue")));
    program = testing_support::checked(files::read_all(fake_program()), "fake receiver");
  }
  void TearDown() override { testing_support::remove_tree(dir); }

  // Serves the package and gives what the status reply would say of it.
  ExpectedPackage serve(const std::vector<testing_support::ZipItem>& items) {
    const std::string zip = testing_support::build_zip(items);
    test_server().control("POST", "/__test/ravik/package", {{"zip", base64(zip)}});
    // Hash and size are taken from the very bytes being served, so the package matches unless a
    // test alters one of the two.
    return {sha256::to_hex(sha256::digest(zip)), zip.size()};
  }
  static int downloads() {
    auto c = test_server().control("GET", "/__test/counters");
    // The counter is absent until the first download, which has to read as 0.
    return c.contains("ravik-package") ? c["ravik-package"].get<int>() : 0;
  }
  // Polls up to 300 times at 50 ms, about 15 seconds, since the state changes while the test
  // waits. It returns the last state read, so a timeout appears in the caller's EXPECT_EQ as the
  // state that was really reached.
  static RunStateValue wait_state(RunState& s, RunStateValue wanted) {
    for (int i = 0; i < 300 && read_state(s) != wanted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    return read_state(s);
  }

  // Takes the place of the local application data folder: package_paths builds everything under
  // it.
  std::wstring dir;
  api::Client client;
  std::string program;
};

// Starts the same package three times in one folder: fetched, reused, then fetched again after its
// program was changed. Each step needs the files the previous one left behind.
TEST_F(ReceiverTest, AVerifiedPackageStartsAndReportsReady) {
  const ExpectedPackage pkg = serve({{"Ravik.exe", program, true}, {"say.txt", "REDY\n"}, {"lib/podatki.bin", "x"}});
  const Paths paths = package_paths(dir, pkg.sha256);
  StartOutcome started = prepare_and_start(paths, pkg, client, nullptr);
  ASSERT_TRUE(started.ok()) << started.error().message;
  EXPECT_EQ(wait_state(*started->state, RunStateValue::Ready), RunStateValue::Ready);
  // The marker holds the hash of the package, and the downloaded archive and the unpacking folder
  // are gone once the version folder is in place.
  EXPECT_EQ(files::read_all(paths.marker).value_or(""), pkg.sha256);
  EXPECT_TRUE(files::exists(files::join(paths.version, L"lib\\podatki.bin")));
  EXPECT_FALSE(files::exists(paths.download));
  EXPECT_FALSE(files::exists(paths.unpack));
  // Closing its input ends the receiver, and its output with it.
  started->stdin_write.reset();
  EXPECT_EQ(wait_state(*started->state, RunStateValue::Stopped), RunStateValue::Stopped);

  // Started again without a download, while the program is unchanged.
  StartOutcome again = prepare_and_start(paths, pkg, client, nullptr);
  ASSERT_TRUE(again.ok()) << again.error().message;
  // Still one download after two starts, so the second used the folder as it was.
  EXPECT_EQ(downloads(), 1);
  again->stdin_write.reset();
  EXPECT_EQ(wait_state(*again->state, RunStateValue::Stopped), RunStateValue::Stopped);

  // A changed program is not started: the package is fetched and checked again.
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  // Windows does not let a running program's file be written, so the receiver must have exited
  // first; its pipe can close slightly before the process is gone, hence the wait. The added byte
  // leaves the marker untouched, so a matching marker alone must not be enough to start.
  ASSERT_TRUE(files::write_all(paths.program, program + "x").ok());
  StartOutcome checked = prepare_and_start(paths, pkg, client, nullptr);
  ASSERT_TRUE(checked.ok()) << checked.error().message;
  EXPECT_EQ(downloads(), 2);
  // The fetched copy has replaced the changed program, byte for byte.
  EXPECT_EQ(files::read_all(paths.program).value_or(""), program);
  checked->stdin_write.reset();
}

// The folder is laid out by hand and no package is served. The made-up hash and size belong to no
// archive, so the start rests on the files and the marker alone. The marker ends in a line break
// here, which must not spoil the match.
TEST_F(ReceiverTest, AFolderPreparedWithItsMarkerStartsWithoutADownload) {
  const ExpectedPackage pkg{std::string(64, 'c'), 1000};
  const Paths paths = package_paths(dir, pkg.sha256);
  ASSERT_TRUE(files::create_dirs(paths.version));
  ASSERT_TRUE(files::write_all(paths.program, program).ok());
  ASSERT_TRUE(files::write_all(files::join(paths.version, L"say.txt"), std::string("REDY\n")).ok());
  ASSERT_TRUE(files::write_all(paths.marker, pkg.sha256 + "\r\n").ok());
  StartOutcome started = prepare_and_start(paths, pkg, client, nullptr);
  ASSERT_TRUE(started.ok()) << started.error().message;
  EXPECT_EQ(wait_state(*started->state, RunStateValue::Ready), RunStateValue::Ready);
  EXPECT_EQ(downloads(), 0);
  started->stdin_write.reset();
  EXPECT_EQ(wait_state(*started->state, RunStateValue::Stopped), RunStateValue::Stopped);
}

TEST_F(ReceiverTest, TheFoldersLieUnderLocalAppData) {
  // The environment belongs to the whole process, so the old value is kept and put back at the end
  // for the tests that follow.
  const std::wstring before = files::env(L"LOCALAPPDATA");
  ASSERT_TRUE(SetEnvironmentVariableW(L"LOCALAPPDATA", dir.c_str()));
  EXPECT_EQ(local_app_data(), dir);
  // The version folder is named by the first 16 characters of the hash, not all 64.
  EXPECT_EQ(package_paths(local_app_data(), std::string(64, 'a')).program,
            dir + L"\\VelostranVuvi\\Ravik\\aaaaaaaaaaaaaaaa\\Ravik.exe");
  // A null value deletes the variable. The folder is then empty, and so is the base path, rather
  // than a path relative to the working folder.
  ASSERT_TRUE(SetEnvironmentVariableW(L"LOCALAPPDATA", nullptr));
  EXPECT_EQ(local_app_data(), L"");
  EXPECT_TRUE(package_paths(local_app_data(), std::string(64, 'a')).base.empty());
  if (!before.empty()) SetEnvironmentVariableW(L"LOCALAPPDATA", before.c_str());
}

// The start itself succeeds. That another receiver is running is learned only afterwards, from the
// message on the pipe, so it shows as a state and not as an error.
TEST_F(ReceiverTest, AnotherReceiverRunning) {
  const ExpectedPackage pkg = serve({{"Ravik.exe", program}, {"say.txt", "BUSY\n"}});
  StartOutcome started = prepare_and_start(package_paths(dir, pkg.sha256), pkg, client, nullptr);
  ASSERT_TRUE(started.ok()) << started.error().message;
  EXPECT_EQ(wait_state(*started->state, RunStateValue::Busy), RunStateValue::Busy);
}

// Size and hash are each checked: one byte too many, one too few and one wrong hash digit all give
// the same message, and none starts the program.
TEST_F(ReceiverTest, APackageThatDiffersStartsNothing) {
  ExpectedPackage pkg = serve({{"Ravik.exe", program}, {"say.txt", "REDY\n"}});
  const Paths paths = package_paths(dir, pkg.sha256);
  ExpectedPackage longer = pkg;
  longer.size += 1;
  StartOutcome size = prepare_and_start(paths, longer, client, nullptr);
  ASSERT_FALSE(size.ok());
  EXPECT_EQ(size.error().message, "Preneseni sprejemnik se ne ujema s strežnikom. Ni zagnan.");
  ExpectedPackage shorter = pkg;
  shorter.size -= 1;
  StartOutcome cut = prepare_and_start(paths, shorter, client, nullptr);
  ASSERT_FALSE(cut.ok());
  EXPECT_EQ(cut.error().message, "Preneseni sprejemnik se ne ujema s strežnikom. Ni zagnan.");
  ExpectedPackage other = pkg;
  // Swaps the first digit for one that is sure to differ. That digit is also part of the version
  // folder's name, so this case needs paths of its own.
  other.sha256[0] = other.sha256[0] == 'a' ? 'b' : 'a';
  StartOutcome sum = prepare_and_start(package_paths(dir, other.sha256), other, client, nullptr);
  ASSERT_FALSE(sum.ok());
  EXPECT_EQ(sum.error().message, "Preneseni sprejemnik se ne ujema s strežnikom. Ni zagnan.");
  EXPECT_FALSE(files::exists(paths.download));
  EXPECT_FALSE(files::exists(paths.version));
}

TEST_F(ReceiverTest, APackageWithoutTheProgramOrWithAnEscapingNameIsRefused) {
  // Hash and size match here, so the package passes that check and is refused only for its
  // content. The unpacked files and the archive must both be removed again.
  ExpectedPackage pkg = serve({{"say.txt", "REDY\n"}});
  const Paths paths = package_paths(dir, pkg.sha256);
  StartOutcome missing = prepare_and_start(paths, pkg, client, nullptr);
  ASSERT_FALSE(missing.ok());
  EXPECT_EQ(missing.error().message, "Paket sprejemnika je nepopoln.");
  EXPECT_FALSE(files::exists(paths.unpack));
  EXPECT_FALSE(files::exists(paths.download));

  // The name climbs two folders out of the place of unpacking. The checks below look in the test
  // folder and in VelostranVuvi beneath it, and none of the package's own folders may remain,
  // although its program was a good one.
  pkg = serve({{"Ravik.exe", program}, {"../../ven.txt", "x"}});
  const Paths evil = package_paths(dir, pkg.sha256);
  StartOutcome escaping = prepare_and_start(evil, pkg, client, nullptr);
  ASSERT_FALSE(escaping.ok());
  EXPECT_EQ(escaping.error().message, "Paket sprejemnika je nepopoln.");
  EXPECT_FALSE(files::exists(files::join(dir, L"ven.txt")));
  EXPECT_FALSE(files::exists(files::join(files::join(dir, L"VelostranVuvi"), L"ven.txt")));
  EXPECT_FALSE(files::exists(evil.version));
  EXPECT_FALSE(files::exists(evil.unpack));
  EXPECT_FALSE(files::exists(evil.download));
}

TEST_F(ReceiverTest, AnArchiveThatDoesNotUnpackIsIncomplete) {
  // Not a ZIP at all, so it goes to the server directly instead of through serve, which builds a
  // proper archive. Its hash and size are right, which takes it past the comparison and makes
  // unpacking the step that fails, with the message for an incomplete package and not the one for
  // a mismatch.
  const std::string bytes = "to ni arhiv ZIP";
  test_server().control("POST", "/__test/ravik/package", {{"zip", base64(bytes)}});
  const ExpectedPackage pkg{sha256::to_hex(sha256::digest(bytes)), bytes.size()};
  const Paths paths = package_paths(dir, pkg.sha256);
  StartOutcome started = prepare_and_start(paths, pkg, client, nullptr);
  ASSERT_FALSE(started.ok());
  EXPECT_EQ(started.error().message, "Paket sprejemnika je nepopoln.");
  EXPECT_FALSE(files::exists(paths.unpack));
  EXPECT_FALSE(files::exists(paths.download));
  EXPECT_FALSE(files::exists(paths.version));
}

}  // namespace
}  // namespace vv::ravik
