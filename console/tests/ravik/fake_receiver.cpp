// Stands in for the receiver program: writes the five-byte messages of the
// file "say.txt" in its working folder to its standard output, then waits
// until its standard input ends.
#include <windows.h>

#include <string_view>

int wmain(int argc, wchar_t** argv) {
  if (argc != 3 || std::wstring_view(argv[1]) != L"--background" || std::wstring_view(argv[2]) != L"--vuvi-pipe") return 2;
  char say[256] = {};
  DWORD n = 0;
  HANDLE f = CreateFileW(L"say.txt", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (f != INVALID_HANDLE_VALUE) {
    ReadFile(f, say, sizeof say, &n, nullptr);
    CloseHandle(f);
  }
  DWORD put = 0;
  WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), say, n, &put, nullptr);
  char buf[16];
  DWORD got = 0;
  while (ReadFile(GetStdHandle(STD_INPUT_HANDLE), buf, sizeof buf, &got, nullptr) && got > 0) {
  }
  return 0;
}
