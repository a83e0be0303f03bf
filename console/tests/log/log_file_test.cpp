#include <gtest/gtest.h>

#include <string>

#include "base/files.h"
#include "log/log.h"
#include "support/temp_dir.h"

namespace vv::log {
namespace {

// The log is opened once per process, so one fixture owns its folder.
class LogFile : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new std::wstring(testing_support::make_temp_dir(L"log"));
    SetEnvironmentVariableW(L"RUVEDIRADORUZ_ADMIN_DATA", dir_->c_str());
    write(Level::Info, "zagon", "pred odprtjem");  // leaves no trace
    open();
  }
  static std::string current() { return files::read_all(file_path(0)).value_or(""); }
  static std::wstring* dir_;
};
std::wstring* LogFile::dir_ = nullptr;

TEST_F(LogFile, WritesMaskedLinesAndNothingBeforeOpen) {
  write(Level::Info, "prijava", "geslo=skrivnost123 uporabnik=ana");
  const std::string text = current();
  EXPECT_EQ(text.find("pred odprtjem"), std::string::npos);
  EXPECT_NE(text.find("| INFO  | prijava  | main     | geslo=… uporabnik=ana\n"), std::string::npos) << text;
  EXPECT_EQ(text.find("skrivnost123"), std::string::npos);
}

TEST_F(LogFile, TestCopyOfEventLinesIsUnmasked) {
  const std::wstring copy = *dir_ + L"\\events.txt";
  SetEnvironmentVariableW(L"KX_TEST_LOG", copy.c_str());
  event("p2p: ticket=abcdefgh refused");
  event("event DeviceMetrics");
  event("event DeviceMetrics");  // held back in the log, still copied
  SetEnvironmentVariableW(L"KX_TEST_LOG", nullptr);
  event("toast po izklopu");
  EXPECT_EQ(files::read_all(copy).value_or(""),
            "p2p: ticket=abcdefgh refused\nevent DeviceMetrics\nevent DeviceMetrics\n");
  const std::string text = current();
  EXPECT_NE(text.find("| WARN  | p2p      | main     | ticket=… refused\n"), std::string::npos);
  const auto first = text.find("| event    | main     | DeviceMetrics\n");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find("| event    | main     | DeviceMetrics\n", first + 1), std::string::npos);
}

TEST_F(LogFile, RotatesPastTheLimitAndKeepsFourOlderFiles) {
  // Fill the current file to exactly 8,388,608 bytes: that entry still goes in.
  const std::uint64_t have = files::size_of(file_path(0)).value_or(0);
  const std::size_t head = 69 + 1;  // head of a short module plus the line feed
  const std::size_t fill = static_cast<std::size_t>(8'388'608 - have - head);
  write(Level::Info, "test", std::string(fill, 'a'));
  ASSERT_EQ(files::size_of(file_path(0)).value_or(0), 8'388'608u);
  EXPECT_FALSE(files::exists(file_path(1)));

  write(Level::Info, "test", "prva po menjavi");
  EXPECT_EQ(files::size_of(file_path(1)).value_or(0), 8'388'608u);
  EXPECT_NE(current().find("prva po menjavi"), std::string::npos);
  EXPECT_EQ(current().find("aaaa"), std::string::npos);

  for (int i = 0; i < 5; ++i) write(Level::Info, "test", "velik " + std::to_string(i) + std::string(8'400'000, 'b'));
  for (int n = 1; n <= 4; ++n) EXPECT_TRUE(files::exists(file_path(n))) << n;
  EXPECT_FALSE(files::exists(files::join(files::parent(file_path(0)), L"reriziv.5.log")));
  EXPECT_NE(current().find("velik 4"), std::string::npos);
  EXPECT_NE(files::read_all(file_path(1)).value_or("").find("velik 3"), std::string::npos);
}

}  // namespace
}  // namespace vv::log
