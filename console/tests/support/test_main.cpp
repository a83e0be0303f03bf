#include <windows.h>

#include <cstdio>

#include <gtest/gtest.h>

namespace {

// Without this a crash on the main thread can end the program with code 0
// under Wine, and the tests not yet run would count as passed.
LONG WINAPI on_unhandled(EXCEPTION_POINTERS* info) {
  const unsigned long code = info && info->ExceptionRecord ? info->ExceptionRecord->ExceptionCode : 0ul;
  std::fprintf(stderr, "unhandled exception 0x%08lx: the test program ends\n", code);
  std::fflush(stderr);
  TerminateProcess(GetCurrentProcess(), 3);
  return EXCEPTION_EXECUTE_HANDLER;
}

}  // namespace

int main(int argc, char** argv) {
  SetUnhandledExceptionFilter(on_unhandled);
  testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
