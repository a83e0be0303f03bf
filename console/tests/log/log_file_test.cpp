#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "base/threads.h"
#include "log/log.h"
#include "support/temp_dir.h"
#include "support/thread_exit.h"
#include "support/test_hooks.h"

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
  vv::testing_support::set_hook_variable(L"KX_TEST_LOG", copy.c_str());
  event("p2p: ticket=abcdefgh refused");
  event("event DeviceMetrics");
  event("event DeviceMetrics");  // held back in the log, still copied
  vv::testing_support::set_hook_variable(L"KX_TEST_LOG", nullptr);
  event("toast po izklopu");
  EXPECT_EQ(files::read_all(copy).value_or(""),
            "p2p: ticket=abcdefgh refused\nevent DeviceMetrics\nevent DeviceMetrics\n");
  const std::string text = current();
  EXPECT_NE(text.find("| WARN  | p2p      | main     | ticket=… refused\n"), std::string::npos);
  const auto first = text.find("| event    | main     | DeviceMetrics\n");
  ASSERT_NE(first, std::string::npos);
  EXPECT_EQ(text.find("| event    | main     | DeviceMetrics\n", first + 1), std::string::npos);
}

// Short-lived named workers writing at once, as the shell's request workers
// do: every entry arrives whole, once, under its worker's name, and no worker
// leaves a thread-exit destructor (it would run on freed memory).
TEST_F(LogFile, ShortWorkersWriteWholeEntriesAndLeaveNoExitDestructors) {
  constexpr int rounds = 12, workers = 8, entries = 25;
  const auto message = [](int round, int worker, int entry) {
    // Some entries are larger than what a buffer keeps, so buffers are both reused and given up.
    const std::size_t length = entry == 0 && round % 4 == 0 ? 70'000 : static_cast<std::size_t>((entry * 977 + worker * 131) % 1500);
    return "k" + std::to_string(round) + "." + std::to_string(worker) + "." + std::to_string(entry) + " " +
           std::string(length, static_cast<char>('a' + (worker + entry) % 26)) + " konec";
  };
  const std::size_t before = testing_support::exit_destructors_registered();
  for (int round = 0; round < rounds; ++round) {
    std::vector<std::thread> pool;
    for (int worker = 0; worker < workers; ++worker)
      pool.emplace_back([&message, round, worker] {
        threads::set_current_name("w" + std::to_string(worker));
        for (int entry = 0; entry < entries; ++entry) write(Level::Info, "test", message(round, worker, entry));
      });
    for (std::thread& t : pool) t.join();
  }
  EXPECT_EQ(testing_support::exit_destructors_registered(), before);

  // Each line from the module column on; a rotation may fall between the entries.
  std::map<std::string, int> seen;
  for (int n = 2; n >= 0; --n) {
    const std::string text = files::read_all(file_path(n)).value_or("");
    for (std::size_t at = 0; at < text.size();) {
      const std::size_t end = std::min(text.find('\n', at), text.size());
      const std::string_view line(text.data() + at, end - at);
      if (const auto col = line.find("| test     | "); col != std::string_view::npos) ++seen[std::string(line.substr(col))];
      at = end + 1;
    }
  }
  std::size_t expected = 0;
  for (int round = 0; round < rounds; ++round)
    for (int worker = 0; worker < workers; ++worker)
      for (int entry = 0; entry < entries; ++entry, ++expected)
        ASSERT_EQ(seen["| test     | w" + std::to_string(worker) + "       | " + message(round, worker, entry)], 1)
            << round << " " << worker << " " << entry;
  std::size_t ours = 0;
  for (const auto& [line, count] : seen)
    if (line.find(" konec") != std::string::npos) ours += count;
  EXPECT_EQ(ours, expected);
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
