/*
 * Shows a web page in an embedded WebView2 browser that sits in a borderless popup over the owner
 * window, and hands the address to an outside browser when the embedded one cannot be made.
 * Opening creates the browser once and later only navigates it; the popup stays hidden until it is
 * placed. Creation is asynchronous in WebView2, so the code pumps the thread's messages until each
 * completion handler has filled a shared record. `WebViewHost` carries the state between calls: 0
 * is hidden, 1 is shown and 2 means there is nothing to place or release.
 */
#include "admin/camera_window.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <utility>

#include "base/files.h"
#include "base/utf.h"
#include "settings/settings.h"
#include "pages/process_launcher.h"

namespace vv::admin {
namespace {

using namespace webview;

constexpr const wchar_t* class_name = L"VelostranVuviTessolView";
// The completions arrive through this thread's messages; a runtime that never
// answers must not hold the frame for ever.
constexpr auto completion_limit = std::chrono::seconds(20);

// What a completion handler hands to the waiting code.
struct Completion {
  // Set on failure as well, so that the wait ends; `object` then tells whether it succeeded.
  bool done = false;
  IUnknown* object = nullptr;  // owned reference, null on failure
  // A completion that arrives after the time limit is let go with the handler.
  IUnknown* take() { return std::exchange(object, nullptr); }
  Completion() = default;
  // A copy would release the same reference twice, so copying is ruled out.
  Completion(const Completion&) = delete;
  Completion& operator=(const Completion&) = delete;
  ~Completion() {
    if (object) object->Release();
  }
};

// A COM callback object for either completion interface. The handler and the waiting code share
// the `Completion`, so a callback that comes after the wait was given up still has a valid place
// to write to.
template <class Iface, class Object>
class Handler final : public Iface {
 public:
  explicit Handler(std::shared_ptr<Completion> c, const GUID& iid) : completion_(std::move(c)), iid_(iid) {}
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!out) return E_POINTER;
    // Only `IUnknown` and the one completion interface are answered. A COM caller owns the
    // reference it gets, hence the `AddRef`.
    if (IsEqualGUID(riid, IID_IUnknown) || IsEqualGUID(riid, iid_)) {
      *out = static_cast<Iface*>(this);
      AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs_; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG n = --refs_;
    if (n == 0) delete this;
    return n;
  }
  HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, Object* object) override {
    on_webview_created(*completion_, result, object);
    return S_OK;
  }
  // The runtime's pointer is valid only during the call, so a reference is added before it is
  // kept; `take` passes that reference on to the waiting code.
  static void on_webview_created(Completion& c, HRESULT result, Object* object) {
    c.done = true;
    // Only a success hands the object on; the waiting code finds nothing otherwise.
    if (SUCCEEDED(result) && object) {
      object->AddRef();
      c.object = object;
    }
  }

 private:
  std::shared_ptr<Completion> completion_;
  GUID iid_;
  // The count starts at one for the code that calls `new`, which must release it once the handler
  // has been handed over.
  std::atomic<ULONG> refs_{1};
};

// Pumps this thread's messages until the completion has run, for a limited time.
bool wait_for(const Completion& c) {
  // The deadline is fixed once, so a steady stream of messages cannot prolong the wait.
  const auto end = std::chrono::steady_clock::now() + completion_limit;
  MSG msg;
  while (!c.done) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    // Sleeps until a message arrives or the remaining time is over. The loop below then empties
    // the queue, because this call does not wake for messages that were already seen.
    MsgWaitForMultipleObjects(0, nullptr, FALSE, static_cast<DWORD>(left.count()), QS_ALLINPUT);
    while (!c.done && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
      if (msg.message == WM_QUIT) {
        // The window's own loop must still see it.
        PostQuitMessage(static_cast<int>(msg.wParam));
        return false;
      }
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
  return true;
}

std::string waiting_failed_text() {
  return "WebView2: brskalnik se ni odzval v " + std::to_string(completion_limit.count()) + " s.";
}

std::string hresult_text(HRESULT hr) { return files::system_message(static_cast<std::uint32_t>(hr)); }

// Makes the embedded browser; the failure text F when it cannot.
std::optional<std::string> make_webview(WebViewHost& host, HWND owner) {
  static bool busy = false;  // creation pumps messages: a second opening from inside waits its turn
  if (busy) return std::string("WebView2 se ni zagnal.");
  // The destructor clears the flag on every way out, including the many early returns below.
  struct Guard {
    Guard() { busy = true; }
    ~Guard() { busy = false; }
  } guard;
  HINSTANCE instance = GetModuleHandleW(nullptr);
  if (!instance) return files::system_message(GetLastError());
  // Registering fails when the class exists from an earlier opening. That result is ignored, since
  // the window can still be created from the class already registered.
  WNDCLASSW wc{};
  wc.lpfnWndProc = tessol_window_proc;
  wc.hInstance = instance;
  wc.lpszClassName = class_name;
  (void)RegisterClassW(&wc);
  // The size of 10 by 10 is provisional and the window is created without `WS_VISIBLE`; placing it
  // later sets the real bounds and shows it.
  HWND window = CreateWindowExW(WS_EX_TOOLWINDOW, class_name, L"Kamere", WS_POPUP | WS_CLIPCHILDREN, 0, 0, 10, 10,
                                owner, nullptr, instance, nullptr);
  if (!window) return files::system_message(GetLastError());
  // From here on every failure goes through this, so the new window is not left behind.
  const auto fail = [&](std::string text) {
    DestroyWindow(window);
    return std::optional<std::string>(std::move(text));
  };
  const CreateEnvironmentFn create = load_environment_factory();
  if (!create) return fail("WebView2 ni nameščen.");
  const std::wstring user_data = files::join(settings::data_dir(), L"WebView2");
  auto env_done = std::make_shared<Completion>();
  auto* env_handler = new Handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, ICoreWebView2Environment>(
      env_done, iid_environment_completed);
  const HRESULT hr = create(nullptr, user_data.c_str(), nullptr, env_handler);
  // Gives up the reference from `new`, whatever `create` returned; the runtime holds its own for
  // as long as it needs the handler.
  env_handler->Release();
  if (FAILED(hr)) return fail("WebView2: " + hresult_text(hr));
  if (!wait_for(*env_done)) return fail(waiting_failed_text());
  auto* environment = static_cast<ICoreWebView2Environment*>(env_done->take());
  if (!environment) return fail("WebView2 ni nameščen.");
  auto ctl_done = std::make_shared<Completion>();
  auto* ctl_handler = new Handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, ICoreWebView2Controller>(
      ctl_done, iid_controller_completed);
  const HRESULT hr2 = environment->CreateCoreWebView2Controller(window, ctl_handler);
  ctl_handler->Release();
  if (FAILED(hr2)) {
    environment->Release();
    return fail("WebView2: " + hresult_text(hr2));
  }
  const bool arrived = wait_for(*ctl_done);
  // Released before the outcome is looked at, so the time-limit path does not leak the
  // environment.
  environment->Release();
  if (!arrived) return fail(waiting_failed_text());
  auto* controller = static_cast<ICoreWebView2Controller*>(ctl_done->take());
  if (!controller) return fail("WebView2 se ni zagnal.");
  ICoreWebView2* browser = nullptr;
  const HRESULT hr3 = controller->get_CoreWebView2(&browser);
  if (FAILED(hr3) || !browser) {
    // `Close` shuts the browser down; releasing the reference alone only gives up this code's hold
    // on it.
    controller->Close();
    controller->Release();
    return fail(hresult_text(hr3));
  }
  (void)controller->put_IsVisible(TRUE);
  ICoreWebView2Settings* s = nullptr;
  if (SUCCEEDED(browser->get_Settings(&s)) && s) {
    (void)s->put_AreDevToolsEnabled(FALSE);
    (void)s->put_IsStatusBarEnabled(FALSE);
    s->Release();
  }
  // The former host is dropped only when the new one is complete, so a failed attempt leaves
  // `host` as it was. The new host takes over the controller and browser references and starts in
  // state 0, hidden.
  drop_webview_host(host);
  host = WebViewHost{controller, browser, owner, window, 0, 0, 0, 0, 0};
  return std::nullopt;
}

void open_outside(std::string& message, const std::string& url) {
  const std::wstring wide = widen(url);
  for (const wchar_t* edge : edge_locations) {
    // Only the first Edge found is tried. If it does not start, the default browser is next, not
    // the second location. `message` is written only when that fails too.
    if (!files::exists(edge)) continue;
    if (pages::launch_program(edge, {L"--app=" + wide, L"--window-size=1400,880"})) return;
    break;
  }
  if (!pages::open_with_default_program(wide)) message = "Odpiranje Tessol ni uspelo. Preverite privzeti brskalnik.";
}

}  // namespace

const wchar_t* const edge_locations[2] = {L"C:\\Program Files (x86)\\Microsoft\\Edge\\Application\\msedge.exe",
                                          L"C:\\Program Files\\Microsoft\\Edge\\Application\\msedge.exe"};

LRESULT CALLBACK tessol_window_proc(HWND window, UINT msg, WPARAM w, LPARAM l) {
  return DefWindowProcW(window, msg, w, l);
}

void open_tessol_window(WebViewHost& host, bool& webview_failed, std::string& message, HWND owner,
                        const std::string& url) {
  // A browser that is already there is simply sent to the new address; its window keeps its place
  // and visibility.
  if (host.state != 2 && host.webview) {
    (void)host.webview->Navigate(widen(url).c_str());
    return;
  }
  if (!webview_failed) {
    if (const std::optional<std::string> failure = make_webview(host, owner)) {
      // The failure is remembered by the caller's flag, so later openings go straight to the
      // outside browser and do not repeat a wait of up to 20 seconds.
      webview_failed = true;
      message = *failure + " Kamere se odprejo v ločenem oknu.";
    } else {
      (void)host.webview->Navigate(widen(url).c_str());
      return;
    }
  }
  open_outside(message, url);
}

void place_tessol_window(WebViewHost& host, const gfx::Rect& area, float dpi) {
  if (host.state == 2 || !host.window) return;
  // The area is in units of 1/96 inch and relative to the owner's client area, while a popup needs
  // screen pixels. At 144 dpi the scale is 1.5, so an x of 100 becomes 150 before `ClientToScreen`
  // adds the owner's position.
  const float scale = dpi / 96.0f;
  POINT p{static_cast<LONG>(std::lround(area.x * scale)), static_cast<LONG>(std::lround(area.y * scale))};
  ClientToScreen(host.owner, &p);
  // A collapsed area still gives a window of one pixel, never zero or a negative size.
  const std::int32_t cx = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(area.w * scale)));
  const std::int32_t cy = std::max<std::int32_t>(1, static_cast<std::int32_t>(std::lround(area.h * scale)));
  // Lets the function be called again with the same area at no cost: an unchanged, visible window
  // is not moved or raised again.
  if (host.state == 1 && p.x == host.x && p.y == host.y && cx == host.cx && cy == host.cy) return;
  host.x = p.x;
  host.y = p.y;
  host.cx = cx;
  host.cy = cy;
  host.state = 1;
  SetWindowPos(host.window, HWND_TOP, p.x, p.y, cx, cy, SWP_SHOWWINDOW | SWP_NOACTIVATE);
  // The browser's bounds are relative to the popup, so they start at 0, 0 and must follow each
  // change of its size.
  if (host.controller) (void)host.controller->put_Bounds(RECT{0, 0, cx, cy});
}

void hide_tessol_window(WebViewHost& host) {
  // Only a shown window is hidden. The browser and its page are kept, and the next placing shows
  // them again.
  if (host.state != 1) return;
  ShowWindow(host.window, SW_HIDE);
  host.state = 0;
}

void drop_webview_host(WebViewHost& host) {
  if (host.state == 2) return;
  // The controller is closed while its parent window still exists, and the references are released
  // last. The reset at the end keeps a second call from using the released pointers.
  if (host.controller) (void)host.controller->Close();
  if (host.window) DestroyWindow(host.window);
  if (host.webview) host.webview->Release();
  if (host.controller) host.controller->Release();
  host = WebViewHost{};
}

}  // namespace vv::admin
