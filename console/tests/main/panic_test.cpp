#include <gtest/gtest.h>

#include <windows.h>

#include <stdexcept>
#include <thread>

#include "base/files.h"
#include "base/panic.h"
#include "base/threads.h"
#include "log/log.h"
#include "main/main.h"
#include "support/temp_dir.h"

namespace vv::main {
namespace {

// The death-test child runs the test body again, so the folder name must not depend on the process.
std::wstring fixed_dir(const wchar_t* tag) {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  const std::wstring dir = std::wstring(base) + L"vvtest-" + tag;
  testing_support::remove_tree(dir);
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

std::string log_after(const std::wstring& dir) {
  return files::read_all(dir + L"\\logs\\reriziv.log").value_or("");
}

void start_logging(const std::wstring& dir) {
  SetEnvironmentVariableW(L"RUVEDIRADORUZ_ADMIN_DATA", dir.c_str());
  log::open();
  install_panic_hook();
}

TEST(PanicHook, FailedAssertIsLoggedWithPlaceAndBacktraceThenTheProcessEnds) {
  const std::wstring dir = fixed_dir(L"panic-assert");
  EXPECT_EXIT(
      {
        start_logging(dir);
        auto t = threads::spawn("delavec", [] { VV_ASSERT(1 + 1 == 3, "račun se ne izide"); });
        t.join();
        log::write(log::Level::Info, "zagon", "tega ni");
      },
      ::testing::ExitedWithCode(3), "");
  const std::string text = log_after(dir);
  const auto head = text.find("| ERROR | panic    | delavec  | PANIKA (console\\tests\\main\\panic_test.cpp:");
  ASSERT_NE(head, std::string::npos) << text;
  EXPECT_NE(text.find("): račun se ne izide\n" + std::string(74, ' ') + "↳ ", head), std::string::npos) << text;
  EXPECT_EQ(text.find("tega ni"), std::string::npos);
  testing_support::remove_tree(dir);
}

TEST(PanicHook, UncaughtExceptionGoesThroughTheSameHook) {
  const std::wstring dir = fixed_dir(L"panic-exception");
  EXPECT_EXIT(
      {
        start_logging(dir);
        std::thread([] { throw std::runtime_error("nepričakovano"); }).join();
      },
      ::testing::ExitedWithCode(3), "");
  const std::string text = log_after(dir);
  EXPECT_NE(text.find("| ERROR | panic    | -        | PANIKA ("), std::string::npos) << text;
  EXPECT_NE(text.find("): nepričakovano\n"), std::string::npos) << text;
  testing_support::remove_tree(dir);
}

}  // namespace
}  // namespace vv::main
