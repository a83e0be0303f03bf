// A helper of the end-to-end tests that acts on the console's windows from
// inside the same Wine prefix, the way a person would: wait for a window,
// close it, press keys in it.
//   winctl wait TITLE SECONDS   exit 0 once a window with that title exists
//   winctl close TITLE          post WM_CLOSE
//   winctl keys TITLE VK...     post key presses (decimal virtual-key codes), 300 ms apart
//   winctl chars TITLE TEXT     post typed characters
//   winctl unprotect IN OUT     write session.bin's plaintext (DPAPI of this user) to OUT
#include <windows.h>
#include <wincrypt.h>

#include <cwchar>
#include <string>

namespace {

HWND find(const wchar_t* title) { return FindWindowW(L"VelostranVuviQzConsole", title); }

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) return 2;
  const std::wstring cmd = argv[1];
  if (cmd == L"unprotect" && argc > 3) {
    HANDLE in = CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (in == INVALID_HANDLE_VALUE) return 3;
    std::string blob(1 << 16, '\0');
    DWORD got = 0;
    ReadFile(in, blob.data(), static_cast<DWORD>(blob.size()), &got, nullptr);
    CloseHandle(in);
    static const char entropy[] = "Quarvelt.Mibbox.Tarnwiqe.Zolp";
    DATA_BLOB b{got, reinterpret_cast<BYTE*>(blob.data())};
    DATA_BLOB e{sizeof(entropy) - 1, reinterpret_cast<BYTE*>(const_cast<char*>(entropy))};
    DATA_BLOB out{};
    if (!CryptUnprotectData(&b, nullptr, &e, nullptr, nullptr, CRYPTPROTECT_UI_FORBIDDEN, &out)) return 4;
    HANDLE o = CreateFileW(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    DWORD put = 0;
    WriteFile(o, out.pbData, out.cbData, &put, nullptr);
    CloseHandle(o);
    LocalFree(out.pbData);
    return 0;
  }
  const wchar_t* title = argv[2];
  if (cmd == L"wait") {
    const double seconds = argc > 3 ? _wtof(argv[3]) : 30;
    const ULONGLONG end = GetTickCount64() + static_cast<ULONGLONG>(seconds * 1000);
    while (GetTickCount64() < end) {
      if (find(title)) return 0;
      Sleep(100);
    }
    return 1;
  }
  HWND w = find(title);
  if (!w) return 1;
  if (cmd == L"close") return PostMessageW(w, WM_CLOSE, 0, 0) ? 0 : 1;
  if (cmd == L"chars" && argc > 3) {
    for (const wchar_t* p = argv[3]; *p; ++p) {
      PostMessageW(w, WM_CHAR, *p, 1);
      Sleep(30);
    }
    Sleep(300);
    return 0;
  }
  if (cmd == L"keys") {
    for (int i = 3; i < argc; ++i) {
      const WPARAM vk = static_cast<WPARAM>(_wtoi(argv[i]));
      PostMessageW(w, WM_KEYDOWN, vk, 1);
      Sleep(50);
      PostMessageW(w, WM_KEYUP, vk, 0xC0000001);
      Sleep(300);
    }
    return 0;
  }
  return 2;
}
