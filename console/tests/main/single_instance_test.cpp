#include <gtest/gtest.h>

#include <windows.h>

#include "base/files.h"
#include "base/utf.h"
#include "main/install_rules.h"
#include "main/self_install.h"
#include "support/temp_dir.h"
#include "support/test_hooks.h"

namespace vv::main {
namespace {

std::wstring console_exe() {
  std::string dir = narrow(files::env(L"VV_BINARY_DIR"));
  for (auto& c : dir) if (c == '/') c = '\\';
  return widen("Z:" + dir + "\\console\\src\\main\\reriziv.exe");
}

TEST(ProgramFile, CarriesTheProductMarkAsIconOne) {
  HMODULE exe = LoadLibraryExW(console_exe().c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
  ASSERT_NE(exe, nullptr) << GetLastError();
  // The group names every size; the window class asks for 16 and 32 pixels.
  EXPECT_NE(FindResourceW(exe, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(14) /* RT_GROUP_ICON */), nullptr);
  for (const int size : {16, 32, 48}) {
    HICON icon = static_cast<HICON>(LoadImageW(exe, MAKEINTRESOURCEW(1), IMAGE_ICON, size, size, 0));
    ASSERT_NE(icon, nullptr) << size;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(icon, &info));
    BITMAP bm{};
    ASSERT_NE(GetObjectW(info.hbmColor, sizeof bm, &bm), 0);
    EXPECT_EQ(bm.bmWidth, size);
    if (info.hbmColor) DeleteObject(info.hbmColor);
    if (info.hbmMask) DeleteObject(info.hbmMask);
    DestroyIcon(icon);
  }
  FreeLibrary(exe);
}

// A first instance ends in the sign-in window: closing it ends the run.
void close_signin_window_of(DWORD pid) {
  EnumWindows(
      [](HWND w, LPARAM lp) -> BOOL {
        DWORD owner = 0;
        GetWindowThreadProcessId(w, &owner);
        wchar_t title[64] = {};
        GetWindowTextW(w, title, 64);
        if (owner == static_cast<DWORD>(lp) && std::wstring(title) == L"Velostran Vuvi \u2014 prijava")
          PostMessageW(w, WM_CLOSE, 0, 0);
        return TRUE;
      },
      static_cast<LPARAM>(pid));
}

// Runs the console with the given data folder; its exit code, or -1.
int run_console(const std::wstring& data, const std::wstring& events) {
  SetEnvironmentVariableW(L"RUVEDIRADORUZ_ADMIN_DATA", data.c_str());
  vv::testing_support::set_hook_variable(L"KX_TEST_LOG", events.c_str());
  vv::testing_support::set_hook_variable(L"KX_HIDDEN", L"1");
  const std::wstring exe = console_exe();
  std::wstring cmd = L"\"" + exe + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi)) return -1;
  DWORD code = 0;
  // Pump our window's messages while we wait, so the hand-over can reach it.
  for (int i = 0; i < 600; ++i) {
    if (MsgWaitForMultipleObjects(1, &pi.hProcess, FALSE, 100, QS_ALLINPUT) == WAIT_OBJECT_0) break;
    MSG msg;
    while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
    close_signin_window_of(pi.dwProcessId);
  }
  GetExitCodeProcess(pi.hProcess, &code);
  CloseHandle(pi.hThread);
  CloseHandle(pi.hProcess);
  return static_cast<int>(code);
}

TEST(SingleInstance, SecondConsoleOnTheSameFolderHandsOver) {
  const std::wstring root = testing_support::make_temp_dir(L"instance");
  const std::wstring data = files::join(root, L"data"), other = files::join(root, L"other");
  SetEnvironmentVariableW(L"RUVEDIRADORUZ_ADMIN_DATA", data.c_str());
  ASSERT_TRUE(claim_single_instance(false));

  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = console_window_class;
  RegisterClassW(&wc);
  HWND w = CreateWindowW(console_window_class, product_name, WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, nullptr,
                         wc.hInstance, nullptr);
  ASSERT_NE(w, nullptr);
  ShowWindow(w, SW_MINIMIZE);

  const std::wstring events = files::join(root, L"events.txt");
  EXPECT_EQ(run_console(data, events), 0);
  EXPECT_NE(files::read_all(events).value_or("").find("second instance: left\n"), std::string::npos);
  EXPECT_FALSE(IsIconic(w));  // restored by the second console
  const std::string log = files::read_all(files::join(data, L"logs\\reriziv.log")).value_or("");
  EXPECT_NE(log.find("druga reriziv že teče za to mapo podatkov: jo prinesem v ospredje in končam"), std::string::npos);

  const std::wstring events2 = files::join(root, L"events2.txt");
  EXPECT_EQ(run_console(other, events2), 0);
  EXPECT_EQ(files::read_all(events2).value_or("").find("second instance"), std::string::npos);
  const std::string log2 = files::read_all(files::join(other, L"logs\\reriziv.log")).value_or("");
  EXPECT_NE(log2.find("enkratni zagon: ta proces je edina reriziv za to mapo podatkov"), std::string::npos);

  DestroyWindow(w);
  vv::testing_support::set_hook_variable(L"KX_TEST_LOG", nullptr);
  vv::testing_support::set_hook_variable(L"KX_HIDDEN", nullptr);
  testing_support::remove_tree(root);
}

}  // namespace
}  // namespace vv::main
