/*
 * Names a picture after the device and the local time, asks where to save it and writes it as a
 * PNG. The name helpers take all their input as arguments; only the thread body reads the clock,
 * shows the dialog and touches the disk.
 */
#include "remote/screenshot_saver.h"

#include <commdlg.h>

#include <algorithm>
#include <cstdio>
#include <vector>

#include "base/com_apartment.h"
#include "base/files.h"
#include "base/utf.h"
#include "gfx/image.h"

namespace vv::remote {

std::string screenshot_stamp(const SYSTEMTIME& t) {
  char text[32];
  // The remainders bound each field's digits, so the text is 15 characters at most and fits the
  // buffer.
  std::snprintf(text, sizeof text, "%04u%02u%02u-%02u%02u%02u", t.wYear % 10000u, t.wMonth % 100u, t.wDay % 100u,
                t.wHour % 100u, t.wMinute % 100u, t.wSecond % 100u);
  return text;
}

std::string screenshot_file_name(std::string_view device, std::string_view stamp) {
  return "VelostranVuvi-" + std::string(device) + "-" + std::string(stamp) + ".png";
}

std::wstring proposed_screenshot_name(std::string_view device, std::string_view stamp) {
  // The limit of 1,000 units is tied to the 1,024-unit dialog buffer in save_screenshot_thread.
  return std::wstring(utf16_head(widen(screenshot_file_name(device, stamp)), 1000));
}

void save_screenshot_thread(std::string device_name, BgrxPicture picture, HWND window) {
  // The PNG encoder is a COM object: without an apartment of this thread's own it
  // works only while another thread happens to keep one for the whole process.
  const ComApartment com;
  SYSTEMTIME now{};
  GetLocalTime(&now);
  const std::wstring proposed = proposed_screenshot_name(device_name, screenshot_stamp(now));
  std::vector<wchar_t> buffer(1024, L'\0');
  // The copy does no bounds check of its own and relies on that limit; the remaining zeros end the
  // string.
  std::copy(proposed.begin(), proposed.end(), buffer.begin());
  OPENFILENAMEW ofn{};
  ofn.lStructSize = sizeof ofn;
  ofn.hwndOwner = window;
  ofn.lpstrFilter = L"Slika PNG (*.png)\0*.png\0\0";
  ofn.lpstrFile = buffer.data();
  ofn.nMaxFile = static_cast<DWORD>(buffer.size());
  ofn.lpstrTitle = L"Slika zaslona";
  ofn.lpstrDefExt = L"png";
  ofn.Flags = OFN_OVERWRITEPROMPT | OFN_PATHMUSTEXIST;
  // Blocks this thread until the dialog closes; the picture is encoded only after a path was
  // chosen.
  if (!GetSaveFileNameW(&ofn)) return;
  const std::wstring path(buffer.data());
  gfx::Image image{std::move(picture.pixels), picture.width, picture.height};
  auto png = gfx::encode_png(image);
  if (!png) return;
  (void)files::write_all(path, *png);
}

}  // namespace vv::remote
