#include "kit/clipboard.h"

#include <cstring>

namespace vv::kit {
namespace {

bool open_with_retries(HWND owner, int attempts) {
  for (int i = 0; i < attempts; ++i) {
    if (OpenClipboard(owner)) return true;
    if (i + 1 < attempts) Sleep(70);  // another program holds it; give it a moment
  }
  return false;
}

// Closes the clipboard on every path out of a call that opened it.
struct OpenedClipboard {
  ~OpenedClipboard() { CloseClipboard(); }
};

// Emptied while opened without a window, the clipboard has no owner and
// Windows refuses SetClipboardData; a hidden message-only window owns it for
// the call instead. The data handed over stays when the window goes.
struct WriteOwner {
  HWND hwnd = nullptr;
  HWND made = nullptr;
  explicit WriteOwner(HWND given) : hwnd(given) {
    if (!hwnd) hwnd = made = CreateWindowExW(0, L"STATIC", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, nullptr, nullptr);
  }
  ~WriteOwner() {
    if (made) DestroyWindow(made);
  }
  WriteOwner(const WriteOwner&) = delete;
  WriteOwner& operator=(const WriteOwner&) = delete;
};

HGLOBAL copy_to_global(std::span<const std::uint8_t> bytes) {
  HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.empty() ? 1 : bytes.size());
  if (!block) return nullptr;
  void* p = GlobalLock(block);
  if (!p) {
    GlobalFree(block);
    return nullptr;
  }
  if (!bytes.empty()) std::memcpy(p, bytes.data(), bytes.size());
  else static_cast<std::uint8_t*>(p)[0] = 0;
  GlobalUnlock(block);
  return block;
}

}  // namespace

bool clipboard_put(UINT format, std::span<const std::uint8_t> bytes) {
  HGLOBAL block = copy_to_global(bytes);
  if (!block) return false;
  if (!SetClipboardData(format, block)) {
    GlobalFree(block);
    return false;
  }
  return true;  // the block belongs to the system now
}

std::optional<Bytes> clipboard_read_format(UINT format) {
  HANDLE h = GetClipboardData(format);
  if (!h) return std::nullopt;
  const auto* p = static_cast<const std::uint8_t*>(GlobalLock(h));
  if (!p) return std::nullopt;
  Bytes out(p, p + GlobalSize(h));
  GlobalUnlock(h);
  return out;
}

namespace {

// The one write: `attempts` tries at opening, then the format (and the exclusion marks).
bool write_format(HWND owner, int attempts, UINT format, std::span<const std::uint8_t> bytes, bool exclude) {
  UINT exclusion = 0;
  if (exclude) {
    exclusion = RegisterClipboardFormatW(clipboard_exclusion_format);
    if (exclusion == 0) return false;
  }
  const WriteOwner write_owner(owner);  // outlives the open clipboard
  if (!open_with_retries(write_owner.hwnd, attempts)) return false;
  OpenedClipboard opened;
  if (!EmptyClipboard()) return false;
  if (exclude) {
    const std::uint8_t one = 1;
    if (!clipboard_put(exclusion, std::span(&one, 1))) return false;
    // Clipboard history and the cloud clipboard read these two as a DWORD; zero keeps the value out.
    const std::uint8_t zero[4] = {0, 0, 0, 0};
    for (const wchar_t* name : {clipboard_history_format, clipboard_cloud_format}) {
      const UINT f = RegisterClipboardFormatW(name);
      if (f == 0 || !clipboard_put(f, std::span(zero, 4))) return false;
    }
  }
  return clipboard_put(format, bytes);
}

}  // namespace

bool clipboard_write(HWND owner, UINT format, std::span<const std::uint8_t> bytes, bool exclude) {
  return write_format(owner, 12, format, bytes, exclude);
}

bool clipboard_write_secret(HWND owner, std::string_view text) {
  return clipboard_write(owner, CF_UNICODETEXT, utf8_to_utf16(text), true);
}

bool clipboard_write_text(HWND owner, std::string_view text) {
  return clipboard_write(owner, CF_UNICODETEXT, utf8_to_utf16(text), false);
}

bool clipboard_write_image(HWND owner, std::uint32_t width, std::uint32_t height,
                           std::span<const std::uint8_t> bgra) {
  return clipboard_write(owner, CF_DIB, dib_from_bgra(width, height, bgra), false);
}

ClipboardContent clipboard_read(HWND owner) {
  if (!open_with_retries(owner, 8)) return ClipboardBusy{};
  OpenedClipboard opened;
  if (IsClipboardFormatAvailable(CF_UNICODETEXT)) {
    const auto bytes = clipboard_read_format(CF_UNICODETEXT);
    if (!bytes) return ClipboardBusy{};
    return ClipboardText{utf16_bytes_to_utf8(*bytes)};
  }
  if (IsClipboardFormatAvailable(CF_DIB)) {
    const auto bytes = clipboard_read_format(CF_DIB);
    if (!bytes) return ClipboardEmpty{};
    auto bmp = bmp_from_dib(*bytes);
    if (!bmp) return ClipboardEmpty{};
    return ClipboardBitmap{std::move(*bmp)};
  }
  if (IsClipboardFormatAvailable(CF_HDROP)) {
    const auto bytes = clipboard_read_format(CF_HDROP);
    if (!bytes) return ClipboardFiles{};
    return ClipboardFiles{parse_drop_list(*bytes)};
  }
  return ClipboardEmpty{};
}

bool clipboard_set_text(std::string_view text) {
  return write_format(nullptr, 1, CF_UNICODETEXT, utf8_to_utf16(text), false);
}

std::string clipboard_get_text() {
  if (!OpenClipboard(nullptr)) return {};
  OpenedClipboard opened;
  const auto bytes = clipboard_read_format(CF_UNICODETEXT);
  if (!bytes) return {};
  return utf16_bytes_to_utf8(*bytes);
}

}  // namespace vv::kit
