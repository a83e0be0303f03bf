/*
 * Checks the rules the console applies around installing and starting: which paths and file names
 * it accepts, the mutex name for a data folder, whether an installed copy is newer, and how
 * arguments and benchmark files are encoded. Several expected values contain the program's own
 * version, so they must move along with it.
 */
#include <gtest/gtest.h>

#include <windows.h>
#include <shellapi.h>

#include "base/hash.h"
#include "main/bench_file.h"
#include "main/install_rules.h"

namespace vv::main {
namespace {

TEST(InstallRules, AbsolutePaths) {
  for (const wchar_t* p : {L"C:\\x", L"c:/x", L"\\\\server\\share", L"\\\\?\\C:\\x", L"\\\\.\\pipe\\x"})
    EXPECT_TRUE(is_absolute_windows_path(p)) << p;
  // "C:x" and "\\x" depend on the current folder or drive, so a drive letter or a leading
  // backslash alone is not enough.
  for (const wchar_t* p : {L"", L"x\\y", L"C:x", L"\\x", L"1:\\x", L"C:"})
    EXPECT_FALSE(is_absolute_windows_path(p)) << p;
}

TEST(InstallRules, DownloadedCopyNames) {
  for (const wchar_t* n : {L"VelostranVuviReriziv-1.4.72.exe", L"VELOSTRANVUVIRERIZIV.EXE", L"velostrandeskreriziv.exe"})
    EXPECT_TRUE(is_downloaded_copy_name(n)) << n;
  for (const wchar_t* n : {L"reriziv.exe", L"VelostranVuviReriziv-1.4.72.msi", L"xVelostranVuviReriziv.exe",
                           L"Velostran Vuvi Reriziv.exe"})
    EXPECT_FALSE(is_downloaded_copy_name(n)) << n;
}

TEST(InstallRules, MutexNamePerDataFolder) {
  EXPECT_EQ(fnv1a64(""), 0xcbf29ce484222325ULL);
  EXPECT_EQ(fnv1a64("a"), 0xaf63dc4c8601ec8cULL);
  // The suffix is the hash of "a" from the line above, so the wide path is hashed as the single
  // byte "a" and not as UTF-16.
  EXPECT_EQ(instance_mutex_name(L"a"), L"Local\\VelostranVuviQzConsole-af63dc4c8601ec8c");
  EXPECT_NE(instance_mutex_name(L"C:\\Data"), instance_mutex_name(L"c:\\data"));  // no case folding
}

TEST(InstallRules, InstalledCopyVersion) {
  EXPECT_EQ(newer_installed_version(R"({"version":"1.4.73"})").value_or(""), "1.4.73");
  // The program's own version is 1.4.72, and an equal one does not count as newer.
  EXPECT_FALSE(newer_installed_version(R"({"version":"1.4.72"})"));
  EXPECT_FALSE(newer_installed_version(R"({"version":"1.4.7"})"));
  EXPECT_FALSE(newer_installed_version(R"({"version":2})"));
  EXPECT_FALSE(newer_installed_version("no json"));
  EXPECT_FALSE(newer_installed_version(""));
}

TEST(InstallRules, ArgumentsSurviveTheCommandLine) {
  // Each argument is a quoting trap: an empty one vanishes without quotes, and in "C:\\path
  // with\\" the last backslash would escape the closing quote unless doubled.
  const std::vector<std::wstring> args{L"--portable", L"", L"with space", L"quote\"inside", L"trailing\\",
                                       L"back\\\\\"quote", L"C:\\path with\\"};
  const std::wstring line = command_line(L"C:\\Programs\\Velostran Vuvi Reriziv.exe", args);
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(line.c_str(), &argc);
  ASSERT_NE(argv, nullptr);
  ASSERT_EQ(argc, static_cast<int>(args.size()) + 1);
  EXPECT_STREQ(argv[0], L"C:\\Programs\\Velostran Vuvi Reriziv.exe");
  for (std::size_t i = 0; i < args.size(); ++i) EXPECT_EQ(std::wstring(argv[i + 1]), args[i]) << i;
  LocalFree(argv);
}

// Builds one record: the length in four bytes, lowest first, then that many fill characters.
// record(3, 'a') is 03 00 00 00 followed by "aaa".
std::string record(std::uint32_t n, char fill) {
  std::string r(4, '\0');
  for (int i = 0; i < 4; ++i) r[i] = static_cast<char>(n >> (8 * i));
  return r + std::string(n, fill);
}

TEST(CommandLineModes, BenchmarkFileRecords) {
  const std::string file = record(3, 'a') + record(1, 'b');
  const auto two = split_bench_records(file);
  ASSERT_TRUE(two);
  EXPECT_EQ(*two, (std::vector<std::string_view>{"aaa", "b"}));
  EXPECT_FALSE(split_bench_records(""));
  EXPECT_FALSE(split_bench_records(record(1, 'a') + std::string("\x01", 1)));  // 6 bytes: cut-off length
  EXPECT_FALSE(split_bench_records(record(0, 'a')));
  // Seven bytes hold the length 5 but only three characters of data. One bad record rejects the
  // whole file.
  EXPECT_FALSE(split_bench_records(record(5, 'a').substr(0, 7)));  // runs past the end
}

TEST(CommandLineModes, FpsSourceSeconds) {
  EXPECT_EQ(fps_source_seconds("+15"), 15u);
  EXPECT_EQ(fps_source_seconds("0"), 0u);
  // Anything but a complete number that fits gives the default of 30, including trailing letters
  // and overflow; a plain 0 is kept.
  for (const char* s : {"15s", "-15", "", "+", " 15", "99999999999999999999"}) EXPECT_EQ(fps_source_seconds(s), 30u) << s;
}

TEST(CommandLineModes, PackageInfoLine) {
  // Compared byte for byte, so key order and the closing line feed count too.
  EXPECT_EQ(package_info_line(),
            "{\"architecture\":\"x64\",\"format\":\"ruvediradoruz-console-vomb-v1\",\"testOnly\":false,\"version\":\"1.4.72\"}\n");
}

}  // namespace
}  // namespace vv::main
