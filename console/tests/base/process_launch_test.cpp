// The command line of a started program reads back, through the system's own
// parser, as exactly the arguments it was built from; tests put a recorder in
// place of the real start.
#include <windows.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/process_launch.h"

namespace vv {
namespace {

// Copies the arguments out before the free, because CommandLineToArgvW returns the pointers and
// their strings as one block that a single LocalFree releases.
std::vector<std::wstring> parse(const std::wstring& line) {
  int n = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &n);
  std::vector<std::wstring> out;
  for (int i = 0; i < n; ++i) out.emplace_back(argv[i]);
  LocalFree(argv);
  return out;
}

TEST(CommandLine, ArgumentsReadBackUnchanged) {
  const std::vector<std::wstring> cases = {
      L"C:\\Users\\Ana\\AppData\\Local\\Temp\\dnevnik.html",
      L"C:\\Program Files\\Velostran\\dnevnik konzole.html",
      L"",
      L"a\"b",
      L"ends with backslash\\",
      L"two\\\\\"quotes\"",
      L"tab\there",
      L"\\\\server\\share\\",
      L"\"",
      L"ščž ŠČŽ",
  };
  for (const std::wstring& a : cases) {
    // The second argument shows whether the first one ends where it should. A trailing backslash
    // left single before the closing quote would escape that quote and pull x into the first
    // argument, so the count would not be 3.
    const std::vector<std::wstring> args{a, L"x"};
    const std::wstring line = command_line(L"C:\\Windows\\explorer.exe", args);
    const std::vector<std::wstring> back = parse(line);
    ASSERT_EQ(back.size(), 3u) << line;
    EXPECT_EQ(back[0], L"C:\\Windows\\explorer.exe");
    EXPECT_EQ(back[1], a) << line;
    EXPECT_EQ(back[2], L"x");
  }
}

TEST(CommandLine, ProgramWithBlanksIsQuotedAndPlainTextStaysBare) {
  const std::vector<std::wstring> args{L"a b"};
  EXPECT_EQ(command_line(L"C:\\Program Files\\x.exe", args), L"\"C:\\Program Files\\x.exe\" \"a b\"");
  EXPECT_EQ(quote_argument(L"plain"), L"plain");
  // Without the pair of quotes an empty argument would vanish from the line and shift the ones
  // after it.
  EXPECT_EQ(quote_argument(L""), L"\"\"");
  // The backslash before the quote is doubled and the quote gets its own, so one backslash and a
  // quote become three backslashes and a quote.
  EXPECT_EQ(quote_argument(L"a\\\"b"), L"\"a\\\\\\\"b\"");
}

TEST(ProcessLauncher, TestsRecordInsteadOfStarting) {
  std::vector<std::pair<std::wstring, std::vector<std::wstring>>> started;
  ProcessLauncher old = replace_process_launcher([&](const std::wstring& p, const std::vector<std::wstring>& a) {
    started.emplace_back(p, a);
    return true;
  });
  EXPECT_TRUE(launch_process(L"explorer.exe", {L"C:\\x y\\log.html"}));
  // Put back before the assertions: ASSERT_EQ leaves the test at once, and the recorder refers to
  // the local list.
  replace_process_launcher(std::move(old));
  ASSERT_EQ(started.size(), 1u);
  EXPECT_EQ(started[0].first, L"explorer.exe");
  EXPECT_EQ(started[0].second, std::vector<std::wstring>{L"C:\\x y\\log.html"});
}

}  // namespace
}  // namespace vv
