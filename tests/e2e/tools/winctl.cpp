// A helper of the end-to-end tests that acts on the console's windows from
// inside the same Wine prefix, the way a person would: wait for a window,
// close it, press keys in it.
// TITLE may be "PID:title": only windows of that process (tests run side by side).
//   winctl wait TITLE SECONDS   exit 0 once a window with that title exists
//   winctl close TITLE          post WM_CLOSE
//   winctl keys TITLE VK...     post key presses (decimal virtual-key codes), 300 ms apart
//   winctl chars TITLE TEXT     post typed characters
//   winctl unprotect IN OUT     write session.bin's plaintext (DPAPI of this user) to OUT
//   winctl size TITLE OUT       write the window's outer size in pixels and its DPI to OUT ("w h dpi")
//   winctl client TITLE OUT     write the client area's screen origin and size in pixels to OUT ("x y w h")
//   winctl clipset TEXT         put the text on the clipboard
//   winctl clipget OUT          write the clipboard's text as UTF-8 to OUT (exit 1 without text)
//   winctl clipfiles PATH...    put the files on the clipboard as a file list (CF_HDROP)
//   winctl clipdib W H          put a W x H test picture on the clipboard as a 32-bit bottom-up DIB:
//                               pixel (x, y) is red 0x90, green 40 x y, blue 40 x x (mod 256)
//   winctl clipfilesget OUT     write the clipboard's file list as UTF-8 to OUT, one path a line (exit 1 without one)
//   winctl front TITLE          bring the window to the front
#include <windows.h>
#include <wincrypt.h>
#include <shlobj.h>

#include <cstdio>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

struct Search {
  DWORD pid = 0;
  std::wstring title;
  HWND found = nullptr;
};

BOOL CALLBACK visit(HWND w, LPARAM lp) {
  auto* s = reinterpret_cast<Search*>(lp);
  wchar_t cls[64] = {}, text[256] = {};
  GetClassNameW(w, cls, 64);
  GetWindowTextW(w, text, 256);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (std::wstring(cls) == L"VelostranVuviQzConsole" && s->title == text && (!s->pid || s->pid == pid)) {
    s->found = w;
    return FALSE;
  }
  return TRUE;
}

HWND find(const wchar_t* wanted) {
  Search s;
  std::wstring t = wanted;
  const auto colon = t.find(L':');
  if (colon != std::wstring::npos && colon > 0 && t.find_first_not_of(L"0123456789") == colon) {
    s.pid = static_cast<DWORD>(_wtoi(t.substr(0, colon).c_str()));
    t = t.substr(colon + 1);
  }
  s.title = t;
  EnumWindows(visit, reinterpret_cast<LPARAM>(&s));
  return s.found;
}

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
  if (cmd == L"clipset") {
    const std::wstring text = argv[2];
    for (int attempt = 0; attempt < 50 && !OpenClipboard(nullptr); ++attempt) Sleep(50);
    EmptyClipboard();
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE, (text.size() + 1) * sizeof(wchar_t));
    std::memcpy(GlobalLock(g), text.c_str(), (text.size() + 1) * sizeof(wchar_t));
    GlobalUnlock(g);
    const bool put = SetClipboardData(CF_UNICODETEXT, g) != nullptr;
    CloseClipboard();
    return put ? 0 : 1;
  }
  if (cmd == L"clipfiles") {
    std::wstring list;  // each path ends in a zero, the list in one more
    for (int i = 2; i < argc; ++i) list.append(argv[i]).push_back(L'\0');
    list.push_back(L'\0');
    const std::size_t bytes = sizeof(DROPFILES) + list.size() * sizeof(wchar_t);
    for (int attempt = 0; attempt < 50 && !OpenClipboard(nullptr); ++attempt) Sleep(50);
    EmptyClipboard();
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
    auto* drop = static_cast<DROPFILES*>(GlobalLock(g));
    drop->pFiles = sizeof(DROPFILES);
    drop->fWide = TRUE;
    std::memcpy(reinterpret_cast<char*>(drop) + sizeof(DROPFILES), list.data(), list.size() * sizeof(wchar_t));
    GlobalUnlock(g);
    const bool put = SetClipboardData(CF_HDROP, g) != nullptr;
    CloseClipboard();
    return put ? 0 : 1;
  }
  if (cmd == L"clipdib" && argc > 3) {
    const int w = _wtoi(argv[2]), h = _wtoi(argv[3]);
    if (w <= 0 || h <= 0 || w > 4096 || h > 4096) return 2;
    const std::size_t pixels = static_cast<std::size_t>(w) * static_cast<std::size_t>(h) * 4;
    for (int attempt = 0; attempt < 50 && !OpenClipboard(nullptr); ++attempt) Sleep(50);
    EmptyClipboard();
    HGLOBAL g = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + pixels);
    auto* header = static_cast<BITMAPINFOHEADER*>(GlobalLock(g));
    header->biSize = sizeof(BITMAPINFOHEADER);
    header->biWidth = w;
    header->biHeight = h;  // bottom-up
    header->biPlanes = 1;
    header->biBitCount = 32;
    header->biCompression = BI_RGB;
    header->biSizeImage = static_cast<DWORD>(pixels);
    auto* bits = reinterpret_cast<unsigned char*>(header + 1);
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w; ++x) {
        unsigned char* p = bits + (static_cast<std::size_t>(h - 1 - y) * w + x) * 4;
        p[0] = static_cast<unsigned char>(40 * x);
        p[1] = static_cast<unsigned char>(40 * y);
        p[2] = 0x90;
      }
    GlobalUnlock(g);
    const bool put = SetClipboardData(CF_DIB, g) != nullptr;
    CloseClipboard();
    return put ? 0 : 1;
  }
  if (cmd == L"clipfilesget") {
    for (int attempt = 0; attempt < 50 && !OpenClipboard(nullptr); ++attempt) Sleep(50);
    HANDLE h = GetClipboardData(CF_HDROP);
    const auto* drop = h ? static_cast<const DROPFILES*>(GlobalLock(h)) : nullptr;
    std::string utf8;
    const bool wide = drop && drop->fWide && drop->pFiles < GlobalSize(h);
    if (wide) {
      const auto* p = reinterpret_cast<const wchar_t*>(reinterpret_cast<const char*>(drop) + drop->pFiles);
      const auto* end = reinterpret_cast<const wchar_t*>(reinterpret_cast<const char*>(drop) + GlobalSize(h));
      while (p < end && *p) {
        const std::size_t n = wcsnlen(p, static_cast<std::size_t>(end - p));
        const int bytes = WideCharToMultiByte(CP_UTF8, 0, p, static_cast<int>(n), nullptr, 0, nullptr, nullptr);
        std::string line(bytes > 0 ? bytes : 0, '\0');
        if (bytes > 0) WideCharToMultiByte(CP_UTF8, 0, p, static_cast<int>(n), line.data(), bytes, nullptr, nullptr);
        utf8 += line + "\n";
        p += n + 1;
      }
    }
    if (drop) GlobalUnlock(h);
    CloseClipboard();
    if (!wide) return 1;
    FILE* out = _wfopen(argv[2], L"wb");
    if (!out) return 3;
    std::fwrite(utf8.data(), 1, utf8.size(), out);
    std::fclose(out);
    return 0;
  }
  if (cmd == L"clipget") {
    for (int attempt = 0; attempt < 50 && !OpenClipboard(nullptr); ++attempt) Sleep(50);
    HANDLE h = GetClipboardData(CF_UNICODETEXT);
    const wchar_t* text = h ? static_cast<const wchar_t*>(GlobalLock(h)) : nullptr;
    std::string utf8;
    if (text) {
      const int n = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
      utf8.resize(n > 0 ? n - 1 : 0);
      if (n > 1) WideCharToMultiByte(CP_UTF8, 0, text, -1, utf8.data(), n, nullptr, nullptr);
      GlobalUnlock(h);
    }
    CloseClipboard();
    if (!text) return 1;
    FILE* out = _wfopen(argv[2], L"wb");
    if (!out) return 3;
    std::fwrite(utf8.data(), 1, utf8.size(), out);
    std::fclose(out);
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
  if (cmd == L"front") return SetForegroundWindow(w) ? 0 : 1;
  if (cmd == L"size" && argc > 3) {
    RECT r{};
    if (!GetWindowRect(w, &r)) return 1;
    const UINT dpi = GetDpiForWindow(w);
    FILE* out = _wfopen(argv[3], L"w");
    if (!out) return 1;
    fprintf(out, "%ld %ld %u", r.right - r.left, r.bottom - r.top, dpi ? dpi : 96);
    fclose(out);
    return 0;
  }
  if (cmd == L"client" && argc > 3) {
    RECT r{};
    POINT origin{0, 0};
    if (!GetClientRect(w, &r) || !ClientToScreen(w, &origin)) return 1;
    FILE* out = _wfopen(argv[3], L"w");
    if (!out) return 1;
    fprintf(out, "%ld %ld %ld %ld", origin.x, origin.y, r.right - r.left, r.bottom - r.top);
    fclose(out);
    return 0;
  }
  if (cmd == L"chars" && argc > 3) {
    for (const wchar_t* p = argv[3]; *p; ++p) {
      PostMessageW(w, WM_CHAR, *p, 1);
      Sleep(30);
    }
    Sleep(300);
    return 0;
  }
  if (cmd == L"mouse" && argc > 4) {
    // Client pixels: a press at the first point, moves through the others, the release at the last.
    std::vector<LPARAM> points;
    for (int i = 3; i + 1 < argc; i += 2) points.push_back(MAKELPARAM(_wtoi(argv[i]), _wtoi(argv[i + 1])));
    PostMessageW(w, WM_MOUSEMOVE, 0, points.front());
    Sleep(200);
    PostMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, points.front());
    Sleep(300);
    for (std::size_t i = 1; i < points.size(); ++i) {
      PostMessageW(w, WM_MOUSEMOVE, MK_LBUTTON, points[i]);
      Sleep(300);
    }
    PostMessageW(w, WM_LBUTTONUP, 0, points.back());
    Sleep(300);
    return 0;
  }
  if (cmd == L"dblclick" && argc > 4) {
    // A double click at client pixels (x, y), as Windows reports it to a class with CS_DBLCLKS.
    const LPARAM at = MAKELPARAM(_wtoi(argv[3]), _wtoi(argv[4]));
    PostMessageW(w, WM_MOUSEMOVE, 0, at);
    Sleep(200);
    PostMessageW(w, WM_LBUTTONDOWN, MK_LBUTTON, at);
    PostMessageW(w, WM_LBUTTONUP, 0, at);
    Sleep(50);
    PostMessageW(w, WM_LBUTTONDBLCLK, MK_LBUTTON, at);
    PostMessageW(w, WM_LBUTTONUP, 0, at);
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
