#pragma once
// The one process-wide log: logs\reriziv.log in the data folder, six columns a
// line, secrets masked, noisy classes held back, rotated at 8 MiB.
#include <cstdint>
#include <string>
#include <string_view>

namespace vv::log {

enum class Level : std::uint8_t { Debug = 0, Info = 1, Warn = 2, Error = 3 };

// Opens the log once per process; later calls do nothing.
void open();
// Before open() this does nothing at all; it never reports a failure.
void write(Level level, std::string_view module, std::string_view message);
void info_owned(std::string_view module, std::string message);
void install_warning(std::string message);

// An event line: "tag: rest" or "word rest" picks the module and level.
void event(std::string_view line);
// Tests: "pid code" of a normal end, appended to the file named by KX_TEST_EXIT.
// Under load Wine may kill a process after its exit code is set, so the tests
// cannot read the code from the process status alone.
void test_exit(int code);

// n = 0: reriziv.log; 1..4: reriziv.{n}.log.
std::wstring file_path(int n);
void rotate();

}  // namespace vv::log
