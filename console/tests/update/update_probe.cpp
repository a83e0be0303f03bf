// Stands in for an updated or installed program: writes its arguments, one a
// line, to the file named by VV_PROBE_OUT, and ends. With VV_PROBE_VERSION set it
// answers "--package-info" with that version, as an installed console does.
#include <windows.h>

#include <string>

int wmain(int argc, wchar_t** argv) {
  char version[64];
  const DWORD n = GetEnvironmentVariableA("VV_PROBE_VERSION", version, sizeof version);
  if (argc == 2 && std::wstring(argv[1]) == L"--package-info" && n > 0 && n < sizeof version) {
    const std::string line = std::string("{\"version\":\"") + version + "\"}\n";
    DWORD wrote = 0;
    WriteFile(GetStdHandle(STD_OUTPUT_HANDLE), line.data(), static_cast<DWORD>(line.size()), &wrote, nullptr);
    return 0;
  }
  wchar_t out[MAX_PATH];
  if (!GetEnvironmentVariableW(L"VV_PROBE_OUT", out, MAX_PATH)) return 1;
  std::wstring text;
  for (int i = 1; i < argc; ++i) text += std::wstring(argv[i]) + L"\n";
  const std::wstring tmp = std::wstring(out) + L".tmp";
  HANDLE h = CreateFileW(tmp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return 1;
  DWORD wrote = 0;
  WriteFile(h, text.data(), static_cast<DWORD>(text.size() * sizeof(wchar_t)), &wrote, nullptr);
  CloseHandle(h);
  MoveFileExW(tmp.c_str(), out, MOVEFILE_REPLACE_EXISTING);
  return 0;
}
