#pragma once
// The toolkit's access to the Windows clipboard. Robust operations retry the
// open and write one format; light ones make a single attempt. A write without
// an owner window is owned by a hidden window of its own for the call.
// Text crosses this interface as UTF-8 and lives on the clipboard as UTF-16.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kit/clipboard_formats.h"

namespace vv::kit {

struct ClipboardEmpty {};
struct ClipboardBusy {};
struct ClipboardText { std::string text; };
struct ClipboardBitmap { Bytes bmp; };  // a complete BMP file
struct ClipboardFiles { std::vector<std::string> paths; };
using ClipboardContent =
    std::variant<ClipboardEmpty, ClipboardBusy, ClipboardText, ClipboardBitmap, ClipboardFiles>;

// Name of the format that keeps a value out of clipboard history and cloud clipboard.
inline constexpr wchar_t clipboard_exclusion_format[] = L"ExcludeClipboardContentFromMonitorProcessing";
inline constexpr wchar_t clipboard_history_format[] = L"CanIncludeInClipboardHistory";
inline constexpr wchar_t clipboard_cloud_format[] = L"CanUploadToCloudClipboard";

bool clipboard_write(HWND owner, UINT format, std::span<const std::uint8_t> bytes, bool exclude);
// With the clipboard open: hands a copy of the bytes (a block of at least one byte) over.
bool clipboard_put(UINT format, std::span<const std::uint8_t> bytes);
bool clipboard_write_text(HWND owner, std::string_view text);
// A secret (a key, a code): kept out of clipboard history, the cloud clipboard
// and clipboard monitors.
bool clipboard_write_secret(HWND owner, std::string_view text);
// Top-down 32-bit BGRA pixels, written as a device-independent bitmap.
bool clipboard_write_image(HWND owner, std::uint32_t width, std::uint32_t height,
                           std::span<const std::uint8_t> bgra);
ClipboardContent clipboard_read(HWND owner);
// With the clipboard open: the whole block of that format.
std::optional<Bytes> clipboard_read_format(UINT format);

// One attempt, with a hidden window of its own as the owner; failures are
// silent. Returns whether the text was handed over, so a caller can confirm a
// copy only when it happened.
bool clipboard_set_text(std::string_view text);
std::string clipboard_get_text();

}  // namespace vv::kit
