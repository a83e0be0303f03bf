#pragma once
// The camera window: a borderless tool window owned by the main window that
// holds the embedded browser showing the camera portal, kept exactly over the
// camera page's right-hand area. Without the embedded browser the portal opens
// in Microsoft Edge as an app window, or else in the default browser.
#include <windows.h>

#include <cstdint>
#include <string>

#include "gfx/geometry.h"
#include "admin/webview_loader.h"

namespace vv::admin {

struct WebViewHost {
  webview::ICoreWebView2Controller* controller = nullptr;
  webview::ICoreWebView2* webview = nullptr;
  HWND owner = nullptr;
  HWND window = nullptr;
  std::int32_t x = 0, y = 0, cx = 0, cy = 0;
  std::uint8_t state = 2;  // 0 made or hidden, 1 shown, 2 none
};

// Shows `url`: navigates the existing browser, makes it first, or opens the
// address outside the console. Failures go to `message`.
void open_tessol_window(WebViewHost& host, bool& webview_failed, std::string& message, HWND owner,
                        const std::string& url);
// Over `area` (DIPs of the owner's client area) at the owner's DPI.
void place_tessol_window(WebViewHost& host, const gfx::Rect& area, float dpi);
// Hidden while another page, a dialog or the palette is on screen.
void hide_tessol_window(WebViewHost& host);
void drop_webview_host(WebViewHost& host);

LRESULT CALLBACK tessol_window_proc(HWND window, UINT msg, WPARAM w, LPARAM l);

// The two places Microsoft Edge is looked for, in order.
extern const wchar_t* const edge_locations[2];

}  // namespace vv::admin
