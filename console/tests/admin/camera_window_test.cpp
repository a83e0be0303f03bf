// The camera window against a stand-in WebView2 runtime put behind the loader
// seam: every failure step gives its text and the portal opens outside the
// console, without trying the embedded browser again; a browser that is made
// is navigated, placed over the page's area at the window's DPI, hidden and
// released with nothing left over.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "base/files.h"
#include "base/process_launch.h"
#include "base/utf.h"
#include "admin/camera_window.h"

namespace vv::admin {
namespace {

using namespace webview;

// ---- the stand-in runtime ----

struct Runtime {
  bool create_fails = false;      // CreateCoreWebView2EnvironmentWithOptions returns a failure
  bool environment_fails = false;  // the environment's completion reports a failure
  bool controller_call_fails = false;
  bool controller_fails = false;  // the controller's completion reports a failure
  bool browser_fails = false;     // get_CoreWebView2 fails
  // Counts calls of the factory, failed ones included, so a second attempt shows up as 2.
  int creates = 0;
  std::wstring user_data;
  HWND controller_parent = nullptr;
  std::vector<std::wstring> navigated;
  // A list instead of the last value, so a test can also tell that no call was made.
  std::vector<RECT> bounds;
  // -1 means not set yet, which differs from both FALSE (0) and TRUE (1).
  int visible = -1, devtools = -1, status_bar = -1;
  int closed = 0;
};
Runtime rt;

// Completions run later, from this thread's messages, as the runtime's do.
std::vector<std::function<void()>> pending;
// The list is swapped out before it is run because a completion can queue another one: the
// environment's completion leads to a controller request, which calls later() again. Pushing into
// the vector being walked would invalidate the loop. Killing the timer makes it fire once.
void CALLBACK run_pending(HWND, UINT, UINT_PTR id, DWORD) {
  KillTimer(nullptr, id);
  std::vector<std::function<void()>> now;
  now.swap(pending);
  for (auto& f : now) f();
}
// The timer belongs to no window, so the system picks its id and the callback receives it. The
// callback runs when this thread dispatches messages; without a message loop the completion would
// stay queued.
void later(std::function<void()> f) {
  pending.push_back(std::move(f));
  SetTimer(nullptr, 0, 5, run_pending);
}

// Gives a WebView2 interface its IUnknown part, so the objects below add just the interface's own
// methods.
template <class I>
struct Unknown : I {
  // The one reference is the test's own. After balanced use the count is back at 1; a higher value
  // means a leaked reference and a lower one an extra Release.
  ULONG refs = 1;
  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
    if (!IsEqualGUID(riid, IID_IUnknown)) return E_NOINTERFACE;
    *out = this;
    AddRef();
    return S_OK;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++refs; }
  ULONG STDMETHODCALLTYPE Release() override { return --refs; }  // the test owns the objects
};

// Records the two settings the tests look at. The remaining methods must exist to fill the
// interface and answer E_NOTIMPL.
struct Settings final : Unknown<ICoreWebView2Settings> {
  HRESULT STDMETHODCALLTYPE get_IsScriptEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsScriptEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsWebMessageEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_AreDefaultScriptDialogsEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AreDefaultScriptDialogsEnabled(BOOL) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_IsStatusBarEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL v) override {
    rt.status_bar = v;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_AreDevToolsEnabled(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL v) override {
    rt.devtools = v;
    return S_OK;
  }
};
Settings settings_object;

struct Browser final : Unknown<ICoreWebView2> {
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** out) override {
    // COM hands out an interface pointer with a reference that the caller must release, so the
    // count goes up first. The same holds for the browser object below.
    settings_object.AddRef();
    *out = &settings_object;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    // The text is copied, since the caller's string need not outlive the call. Nothing is loaded.
    rt.navigated.emplace_back(uri);
    return S_OK;
  }
};
Browser browser_object;

struct Controller final : Unknown<ICoreWebView2Controller> {
  HRESULT STDMETHODCALLTYPE get_IsVisible(BOOL*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL v) override {
    rt.visible = v;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_Bounds(RECT*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT r) override {
    rt.bounds.push_back(r);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_ZoomFactor(double*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ZoomFactor(double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_ZoomFactorChanged(IUnknown*, INT64*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_ZoomFactorChanged(INT64) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetBoundsAndZoomFactor(RECT, double) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE MoveFocus(int) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_MoveFocusRequested(IUnknown*, INT64*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_MoveFocusRequested(INT64) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_GotFocus(IUnknown*, INT64*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_GotFocus(INT64) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_LostFocus(IUnknown*, INT64*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_LostFocus(INT64) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE add_AcceleratorKeyPressed(IUnknown*, INT64*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE remove_AcceleratorKeyPressed(INT64) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE get_ParentWindow(HWND*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE put_ParentWindow(HWND) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Close() override {
    ++rt.closed;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** out) override {
    // This failure comes after the controller was delivered, so the console then has a controller
    // to give up as well as an environment.
    if (rt.browser_fails) return E_ACCESSDENIED;
    browser_object.AddRef();
    *out = &browser_object;
    return S_OK;
  }
};
Controller controller_object;

struct Environment final : Unknown<ICoreWebView2Environment> {
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    // Fails at once, without keeping or calling the handler; `controller_fails` is the other way,
    // where the call succeeds and the completion brings the error.
    if (rt.controller_call_fails) return E_INVALIDARG;
    rt.controller_parent = parent;
    // The caller may drop its handler as soon as this call returns, while the completion runs
    // later. The extra reference keeps the handler alive until Invoke has returned.
    handler->AddRef();
    later([handler] {
      handler->Invoke(rt.controller_fails ? E_FAIL : S_OK, rt.controller_fails ? nullptr : &controller_object);
      handler->Release();
    });
    return S_OK;
  }
};
Environment environment_object;

// Takes the place of the loader's function and must keep its signature and calling convention. It
// succeeds at once and delivers the environment later, or fails in one of the two ways that the
// flags choose.
HRESULT STDAPICALLTYPE create_environment(PCWSTR browser_folder, PCWSTR user_data, IUnknown* options,
                                          ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  ++rt.creates;
  // No browser folder and no options: the console asks for the installed runtime with its default
  // settings.
  EXPECT_EQ(browser_folder, nullptr);
  EXPECT_EQ(options, nullptr);
  // A wide string cannot be built from a null pointer, so a missing folder is recorded as empty
  // text.
  rt.user_data = user_data ? user_data : L"";
  if (rt.create_fails) return E_OUTOFMEMORY;
  handler->AddRef();
  later([handler] {
    handler->Invoke(rt.environment_fails ? E_FAIL : S_OK, rt.environment_fails ? nullptr : &environment_object);
    handler->Release();
  });
  return S_OK;
}

// ---- the tests ----

constexpr const char* portal = "https://kamere.example.si/vuvi-prijava?t=1";

// Gives each test a visible owner window, a data folder of its own and a process launcher that
// records instead of starting a browser. Both seams and the environment variable are process-wide,
// so TearDown has to put them back.
class CameraWindow : public testing::Test {
 protected:
  void SetUp() override {
    rt = Runtime{};
    // The process id keeps test programs that run side by side out of each other's folder.
    data_ = files::join(files::temp_dir(), L"vv-camera-" + std::to_wstring(GetCurrentProcessId()));
    SetEnvironmentVariableW(L"RUVEDIRADORUZ_ADMIN_DATA", data_.c_str());
    owner_ = CreateWindowExW(0, L"STATIC", L"lastnik", WS_POPUP | WS_VISIBLE, 100, 80, 800, 600, nullptr, nullptr,
                             GetModuleHandleW(nullptr), nullptr);
    ASSERT_NE(owner_, nullptr);
    // The lambda holds `this`, so the old launcher must be back before the fixture is destroyed.
    old_launcher_ = replace_process_launcher([this](const std::wstring& program, const std::vector<std::wstring>& args) {
      launched_.push_back({program, args});
      return launch_ok_;
    });
  }
  void TearDown() override {
    webview::set_environment_factory_for_tests(nullptr);
    replace_process_launcher(std::move(old_launcher_));
    DestroyWindow(owner_);
    SetEnvironmentVariableW(L"RUVEDIRADORUZ_ADMIN_DATA", nullptr);
  }
  // The outside opening of `url`: Edge in app mode when it is installed, else the default browser.
  void expect_opened_outside(const std::pair<std::wstring, std::vector<std::wstring>>& run, const std::string& url) {
    // Looks at the same two places on the machine running the test, so the expectation fits with
    // and without Edge.
    const bool edge = files::exists(edge_locations[0]) || files::exists(edge_locations[1]);
    if (edge) {
      EXPECT_TRUE(run.first.ends_with(L"msedge.exe")) << narrow(run.first);
      EXPECT_EQ(run.second, (std::vector<std::wstring>{L"--app=" + widen(url), L"--window-size=1400,880"}));
    } else {
      EXPECT_TRUE(run.first.ends_with(L"rundll32.exe")) << narrow(run.first);
      EXPECT_EQ(run.second, (std::vector<std::wstring>{L"url.dll,FileProtocolHandler", widen(url)}));
    }
  }

  std::wstring data_;
  HWND owner_ = nullptr;
  ProcessLauncher old_launcher_;
  std::vector<std::pair<std::wstring, std::vector<std::wstring>>> launched_;
  bool launch_ok_ = true;
};

// Every case opens twice with the same host and flag. The first opening fails at the armed step
// and goes outside; the second must go outside without calling the factory again.
TEST_F(CameraWindow, EachFailureIsNamedAndThePortalOpensOutsideWithoutASecondTry) {
  const struct {
    const char* what;
    bool factory;
    // Sets the case's failure flag after the reset; the lambdas capture nothing and so convert to
    // this plain function pointer.
    void (*arm)(Runtime&);
    const char* text;  // F; "WebView2: " alone stands for "WebView2: {}" with the system's text
  } cases[] = {
      {"no loader", false, [](Runtime&) {}, "WebView2 ni nameščen."},
      {"create call fails", true, [](Runtime& r) { r.create_fails = true; }, "WebView2: "},
      {"no environment", true, [](Runtime& r) { r.environment_fails = true; }, "WebView2 ni nameščen."},
      {"controller call fails", true, [](Runtime& r) { r.controller_call_fails = true; }, "WebView2: "},
      {"no controller", true, [](Runtime& r) { r.controller_fails = true; }, "WebView2 se ni zagnal."},
      {"no browser object", true, [](Runtime& r) { r.browser_fails = true; }, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    rt = Runtime{};
    c.arm(rt);
    launched_.clear();
    webview::set_environment_factory_for_tests(c.factory ? create_environment : nullptr);
    WebViewHost host;
    bool failed = false;
    std::string message;
    // The test dispatches no messages itself, so this call has to do so until the queued
    // completions have run. The results can therefore be checked right after it.
    open_tessol_window(host, failed, message, owner_, portal);
    EXPECT_TRUE(failed);
    // State 2 means there is no embedded browser; 0 is one that is made but hidden and 1 one that
    // is shown.
    EXPECT_EQ(host.state, 2);
    EXPECT_EQ(host.window, nullptr);
    EXPECT_EQ(FindWindowW(L"VelostranVuviTessolView", nullptr), nullptr);  // the camera window is gone again
    const std::string tail = " Kamere se odprejo v ločenem oknu.";
    ASSERT_TRUE(message.ends_with(tail)) << message;
    // Cuts the fixed closing sentence off, leaving the reason for the failure.
    const std::string f = message.substr(0, message.size() - tail.size());
    if (std::string_view(c.text) == "WebView2: ") {
      // The prefix is 10 characters long, so a longer text proves that something follows it. The
      // wording itself depends on the system's language and is not compared.
      EXPECT_TRUE(f.starts_with("WebView2: ") && f.size() > 10) << f;
    } else if (*c.text) {
      EXPECT_EQ(f, c.text);
    } else {
      EXPECT_FALSE(f.empty());  // the system's text for the error
    }
    ASSERT_EQ(launched_.size(), 1u);
    expect_opened_outside(launched_[0], portal);
    if (c.factory) {
      EXPECT_EQ(rt.creates, 1);
      EXPECT_EQ(rt.user_data, files::join(data_, L"WebView2"));
    }
    // Another opening goes straight outside.
    message.clear();
    open_tessol_window(host, failed, message, owner_, "https://kamere.example.si/");
    EXPECT_EQ(rt.creates, c.factory ? 1 : 0);
    EXPECT_EQ(message, "");
    ASSERT_EQ(launched_.size(), 2u);
    expect_opened_outside(launched_[1], "https://kamere.example.si/");
    // These objects are shared by the cases, so a reference leaked at one failure step shows here,
    // under that step's trace.
    EXPECT_EQ(controller_object.refs, 1u);
    EXPECT_EQ(environment_object.refs, 1u);
    EXPECT_EQ(browser_object.refs, 1u);
  }
  // Nothing starts at all.
  launch_ok_ = false;
  launched_.clear();
  WebViewHost host;
  bool failed = true;
  std::string message;
  open_tessol_window(host, failed, message, owner_, portal);
  // The count is left open, as a failed launch may be followed by another attempt.
  EXPECT_FALSE(launched_.empty());
  EXPECT_EQ(message, "Odpiranje Tessol ni uspelo. Preverite privzeti brskalnik.");
}

// One host passes through its whole life here, and the blocks build on one another: the counts of
// bounds calls and of created environments carry on from step to step.
TEST_F(CameraWindow, EmbeddedBrowserIsMadeOnceNavigatedPlacedHiddenAndDropped) {
  webview::set_environment_factory_for_tests(create_environment);
  WebViewHost host;
  bool failed = false;
  std::string message;
  open_tessol_window(host, failed, message, owner_, portal);
  ASSERT_FALSE(failed) << message;
  EXPECT_EQ(message, "");
  EXPECT_TRUE(launched_.empty());
  EXPECT_EQ(host.state, 0);
  ASSERT_NE(host.window, nullptr);
  // The browser sits inside the camera window, which is in turn owned by the page's window and so
  // stays above it.
  EXPECT_EQ(rt.controller_parent, host.window);
  EXPECT_EQ(GetWindow(host.window, GW_OWNER), owner_);
  EXPECT_FALSE(IsWindowVisible(host.window));  // shown only when the page places it
  wchar_t title[32] = {};
  GetWindowTextW(host.window, title, 32);
  EXPECT_EQ(std::wstring(title), L"Kamere");
  EXPECT_EQ(GetWindowLongW(host.window, GWL_EXSTYLE) & WS_EX_TOOLWINDOW, WS_EX_TOOLWINDOW);
  // The controller is visible from the start although its window is hidden; showing and hiding is
  // then left to the window.
  EXPECT_EQ(rt.visible, TRUE);
  EXPECT_EQ(rt.devtools, FALSE);
  EXPECT_EQ(rt.status_bar, FALSE);
  EXPECT_EQ(rt.navigated, (std::vector<std::wstring>{widen(portal)}));

  // Later openings only navigate.
  open_tessol_window(host, failed, message, owner_, "https://kamere.example.si/");
  EXPECT_EQ(rt.creates, 1);
  EXPECT_EQ(rt.navigated.back(), L"https://kamere.example.si/");

  // Placed over the area at 144 DPI, in screen pixels from the owner's client area.
  const gfx::Rect area{300.5f, 40, 400, 300};
  // 144 DPI is 1.5 times 96, so y 40 becomes 60, width 400 becomes 600 and height 300 becomes 450.
  place_tessol_window(host, area, 144);
  POINT origin{0, 0};
  ClientToScreen(owner_, &origin);
  EXPECT_EQ(host.state, 1);
  EXPECT_EQ(host.x, origin.x + 451);  // 300.5 × 1.5 = 450.75, rounded
  EXPECT_EQ(host.y, origin.y + 60);
  EXPECT_EQ(host.cx, 600);
  EXPECT_EQ(host.cy, 450);
  EXPECT_TRUE(IsWindowVisible(host.window));
  RECT placed{};
  GetWindowRect(host.window, &placed);
  EXPECT_EQ(placed.left, host.x);
  EXPECT_EQ(placed.right - placed.left, 600);
  ASSERT_EQ(rt.bounds.size(), 1u);
  // Bounds are relative to the camera window, not the screen, so right and bottom equal its width
  // and height.
  EXPECT_EQ(rt.bounds[0].right, 600);
  EXPECT_EQ(rt.bounds[0].bottom, 450);
  place_tessol_window(host, area, 144);
  EXPECT_EQ(rt.bounds.size(), 1u);  // unchanged: no window calls
  // Hidden under another page; the next placing shows it at the same place.
  hide_tessol_window(host);
  EXPECT_EQ(host.state, 0);
  EXPECT_FALSE(IsWindowVisible(host.window));
  place_tessol_window(host, area, 144);
  EXPECT_EQ(host.state, 1);
  EXPECT_TRUE(IsWindowVisible(host.window));
  // Hiding has to undo the "unchanged" shortcut: the same area is placed in full again, which adds
  // a second bounds call.
  EXPECT_EQ(rt.bounds.size(), 2u);
  // A tiny area still gives a window of one pixel.
  place_tessol_window(host, gfx::Rect{0, 0, 0.2f, 0}, 96);
  // 0.2 rounds to 0 at 96 DPI and is raised to 1, as is the height of 0.
  EXPECT_EQ(host.cx, 1);
  EXPECT_EQ(host.cy, 1);

  // Copied before the drop, so the check below does not depend on what the host holds afterwards.
  const HWND window = host.window;
  drop_webview_host(host);
  EXPECT_EQ(host.state, 2);
  // The controller is closed once as well as released; the counts below cover the references.
  EXPECT_EQ(rt.closed, 1);
  EXPECT_FALSE(IsWindow(window));
  EXPECT_EQ(controller_object.refs, 1u);
  EXPECT_EQ(browser_object.refs, 1u);
  EXPECT_EQ(environment_object.refs, 1u);
  EXPECT_EQ(settings_object.refs, 1u);
  drop_webview_host(host);  // nothing left to drop
  EXPECT_EQ(rt.closed, 1);
}

}  // namespace
}  // namespace vv::admin
