// A stand-in for Microsoft Edge in the test Wine prefix: it appends its
// arguments, one per line, to the file named by VV_FAKE_EDGE_LOG and ends.
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

int wmain() {
  wchar_t log[MAX_PATH];
  if (!GetEnvironmentVariableW(L"VV_FAKE_EDGE_LOG", log, MAX_PATH)) return 1;
  int argc = 0;
  LPWSTR* argv = CommandLineToArgvW(GetCommandLineW(), &argc);
  FILE* out = _wfopen(log, L"a, ccs=UTF-8");
  if (!out) return 1;
  for (int i = 1; i < argc; ++i) fwprintf(out, L"%ls\n", argv[i]);
  fwprintf(out, L"--\n");
  fclose(out);
  LocalFree(argv);
  return 0;
}
