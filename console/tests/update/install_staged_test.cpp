/*
 * Installs staged packages into a throwaway program folder and checks the swap, the start of the
 * new program and the way back when a step fails. stage() puts a package and its record into the
 * update folder, install_staged_at() or try_install_staged_at() acts on them, and the tests judge
 * by the files left behind, the event log and what the started probe writes. Both output paths
 * travel through environment variables, so they are set before an install and cleared afterwards.
 */
#include <gtest/gtest.h>

#include <windows.h>

#include <thread>

#include "support/temp_dir.h"
#include "update/package_fixture.h"
#include "update/update.h"
#include "support/test_hooks.h"

namespace vv::update {
namespace {

// A real program that can be started, expected beside the test program. If it is missing the
// result is empty, which the first test catches with its size check.
std::string probe_program() {
  const std::wstring self = files::program_path();
  return files::read_all(files::join(files::parent(self), L"update_probe.exe")).value_or("");
}

class InstallStaged : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testing_support::make_temp_dir(L"install");
    app_ = files::join(root_, L"app");
    files::create_dirs(app_);
    program_ = files::join(app_, L"VelostranVuvi.Admin.exe");
    ASSERT_TRUE(files::write_all(program_, "MZ old program"));
    dir_ = files::join(root_, L"update");
    events_ = files::join(root_, L"events.txt");
    probe_out_ = files::join(root_, L"probe.txt");
    vv::testing_support::set_hook_variable(L"KX_TEST_LOG", events_.c_str());
    // A started program inherits the environment, and this is how the probe learns where to write
    // its arguments.
    SetEnvironmentVariableW(L"VV_PROBE_OUT", probe_out_.c_str());
  }
  void TearDown() override {
    vv::testing_support::set_hook_variable(L"KX_TEST_LOG", nullptr);
    SetEnvironmentVariableW(L"VV_PROBE_OUT", nullptr);
    testing_support::remove_tree(root_);
  }
  // Leaves the folder as a successful check would: the package plus its record in compact form.
  // The record marks the package as staged, so tests alter or omit it to get the refused cases.
  PackageOnDisk stage(const std::string& program, const std::string& version) {
    auto pkg = write_package(dir_, program, version);
    EXPECT_TRUE(files::write_all(files::join(dir_, verified_file), compact_json(pkg.record)));
    return pkg;
  }
  std::string events() { return files::read_all(events_).value_or(""); }
  std::wstring update_file() { return files::with_extension(program_, L"update"); }
  std::wstring old_file() { return files::with_extension(program_, L"old"); }

  std::wstring root_, app_, program_, dir_, events_, probe_out_;
};

TEST_F(InstallStaged, SwapsStartsAndCleansUp) {
  const std::string probe = probe_program();
  ASSERT_GT(probe.size(), 1000u);
  stage(probe, "1.4.80");
  // An .old file from an earlier update must not block the rename; afterwards it holds the program
  // just replaced.
  ASSERT_TRUE(files::write_all(old_file(), "left over from an earlier update"));

  ASSERT_TRUE(install_staged_at(program_, dir_));
  EXPECT_EQ(files::read_all(program_).value_or(""), probe);
  EXPECT_EQ(files::read_all(old_file()).value_or(""), "MZ old program");
  EXPECT_FALSE(files::exists(update_file()));
  EXPECT_FALSE(files::exists(dir_));
  EXPECT_EQ(events(), "updated 1.4.72 -> 1.4.80\n");
  // The install returns without waiting for the new program, so the test waits for its output, at
  // most 300 * 50 ms = 15 s.
  for (int i = 0; i < 300 && !files::exists(probe_out_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  const std::string args = files::read_all(probe_out_).value_or("");
  // The probe writes UTF-16, two bytes per character, so the byte count is halved.
  EXPECT_EQ(std::wstring(reinterpret_cast<const wchar_t*>(args.data()), args.size() / 2), L"--after-update\n");
}

TEST_F(InstallStaged, NothingStagedOrNotNewerDoesNothing) {
  EXPECT_FALSE(install_staged_at(program_, dir_));
  // The same version as the running one, so it is not newer and must not be installed again.
  stage(probe_program(), "1.4.72");
  EXPECT_FALSE(install_staged_at(program_, dir_));
  ASSERT_TRUE(files::write_all(files::join(dir_, verified_file), "{not json"));
  EXPECT_FALSE(install_staged_at(program_, dir_));
  EXPECT_TRUE(files::exists(files::join(dir_, package_file)));
  EXPECT_FALSE(files::exists(update_file()));
  EXPECT_EQ(events(), "");
  EXPECT_EQ(files::read_all(program_).value_or(""), "MZ old program");
}

TEST_F(InstallStaged, ChangedPackageIsRefused) {
  auto pkg = stage(probe_program(), "1.4.80");
  std::string changed = pkg.bytes;
  // Flipping one bit keeps the size, so only the checksum can notice it. The added byte further
  // down is caught by the size check instead.
  changed[changed.size() / 2] ^= 0x20;
  ASSERT_TRUE(files::write_all(files::join(dir_, package_file), changed));
  EXPECT_FALSE(install_staged_at(program_, dir_));
  ASSERT_TRUE(files::write_all(files::join(dir_, package_file), pkg.bytes + "x"));
  EXPECT_FALSE(install_staged_at(program_, dir_));
  EXPECT_EQ(events(),
            "update refused: Kontrolna vsota paketa se ne ujema.\n"
            "update refused: Velikost paketa se ne ujema.\n");
  EXPECT_FALSE(files::exists(update_file()));
  EXPECT_TRUE(files::exists(files::join(dir_, verified_file)));  // left for the next try
  EXPECT_EQ(files::read_all(program_).value_or(""), "MZ old program");
}

TEST_F(InstallStaged, ProgramThatCannotStartIsSwappedBack) {
  // The package itself is valid and passes its checks, but Windows cannot start these bytes. The
  // failure therefore comes after the swap, and the old program has to be renamed back, which
  // leaves no .old file.
  stage(std::string("MZ") + std::string(3000, '\x01'), "1.4.80");
  EXPECT_FALSE(install_staged_at(program_, dir_));
  EXPECT_EQ(files::read_all(program_).value_or(""), "MZ old program");
  EXPECT_FALSE(files::exists(update_file()));
  EXPECT_FALSE(files::exists(old_file()));
  // Only the beginning is compared, because the text after it is the reason given for the failure.
  EXPECT_EQ(events().rfind("update install failed: starting the new program: ", 0), 0u) << events();
}

TEST_F(InstallStaged, ARenameThatFailsIsNamedInTheLog) {
  stage(probe_program(), "1.4.80");
  // A folder with content in the place of the .old file: the running program cannot move aside.
  ASSERT_TRUE(files::create_dirs(files::join(old_file(), L"x")));
  EXPECT_FALSE(install_staged_at(program_, dir_));
  EXPECT_EQ(files::read_all(program_).value_or(""), "MZ old program");
  EXPECT_FALSE(files::exists(update_file()));
  EXPECT_EQ(events().rfind("update install failed: renaming the running program to .old: ", 0), 0u) << events();
}

TEST_F(InstallStaged, TryInstallDoesNotWaitForOtherUpdateWork) {
  stage(probe_program(), "1.4.80");
  // Starts as true so that an empty result must have come from the call. Empty means the folder
  // was busy, unlike false, which means nothing was installed.
  std::optional<bool> outcome = true;
  {
    std::lock_guard<std::mutex> busy(folder_lock());
    // A second thread is needed, since trying a std::mutex again on the thread that holds it is
    // undefined.
    std::thread other([&] { outcome = try_install_staged_at(program_, dir_); });
    other.join();
  }
  EXPECT_EQ(outcome, std::nullopt);
  EXPECT_TRUE(files::exists(files::join(dir_, verified_file)));
  EXPECT_EQ(files::read_all(program_).value_or(""), "MZ old program");
  EXPECT_EQ(events(), "");
  EXPECT_EQ(try_install_staged_at(program_, dir_), std::optional<bool>(true));
  EXPECT_EQ(events(), "updated 1.4.72 -> 1.4.80\n");
  // Waits for the started probe to write its file, so that TearDown does not remove the folder
  // before that.
  for (int i = 0; i < 300 && !files::exists(probe_out_); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
}

TEST_F(InstallStaged, WriteTestLeavesNothingBehind) {
  EXPECT_TRUE(dir_writable(program_));
  WIN32_FIND_DATAW fd;
  // The check writes a trial file next to the program; no file with that name pattern may remain.
  HANDLE h = FindFirstFileW(files::join(app_, L".kx-write-test-*").c_str(), &fd);
  EXPECT_EQ(h, INVALID_HANDLE_VALUE);
  if (h != INVALID_HANDLE_VALUE) FindClose(h);
  // A folder that does not exist counts as not writable.
  EXPECT_FALSE(dir_writable(files::join(root_, L"missing\\VelostranVuvi.Admin.exe")));
}

}  // namespace
}  // namespace vv::update
