/*
 * Pairs a creator with a recursive remover; the caller keeps the returned path and passes it to
 * remove_tree when done.
 */
#pragma once
// A fresh folder under the prefix's temporary folder, removed with its files at the end.
#include <windows.h>

#include <string>

namespace vv::testing_support {

inline std::wstring make_temp_dir(const wchar_t* tag) {
  wchar_t base[MAX_PATH];
  GetTempPathW(MAX_PATH, base);
  // GetTempPathW ends its path with a backslash, so the name follows directly.
  std::wstring dir = std::wstring(base) + L"vvtest-" + tag + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                     std::to_wstring(GetTickCount64());
  CreateDirectoryW(dir.c_str(), nullptr);
  return dir;
}

inline void remove_tree(const std::wstring& dir) {
  WIN32_FIND_DATAW fd;
  HANDLE h = FindFirstFileW((dir + L"\\*").c_str(), &fd);
  if (h != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = fd.cFileName;
      // Following these two entries would recurse into the folder itself and its parent.
      if (name == L"." || name == L"..") continue;
      const std::wstring path = dir + L"\\" + name;
      if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) remove_tree(path);
      else DeleteFileW(path.c_str());
    } while (FindNextFileW(h, &fd));
    FindClose(h);
  }
  // Comes last because Windows removes only empty folders.
  RemoveDirectoryW(dir.c_str());
}

}  // namespace vv::testing_support
