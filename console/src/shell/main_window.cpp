// The main window of a signed-in technician from its creation to its end: the
// state it keeps between frames, the realtime client, the 1 s timer, the
// settings written back when it ends, and the sign-out.
#include <windows.h>

#include "base/files.h"
#include "base/utf.h"
#include "base/worker.h"
#include "hooks/test_hooks.h"
#include "kit/ui_window.h"
#include "log/log.h"
#include "settings/saved_session.h"
#include "shell/main_frame.h"
#include "shell/shell.h"
#include "shell/shell_start.h"
#include "shell/test_runner.h"

namespace vv::shell {
namespace {

// Frames at least once a second without input, so clocks and periodic work come due;
// such a frame reaches the window only when what it shows changed.
constexpr UINT_PTR frame_timer = 1;

std::optional<std::uint32_t> windows_build() {
  using RtlGetVersionFn = LONG(WINAPI*)(OSVERSIONINFOW*);
  HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
  if (!ntdll) return std::nullopt;
  auto get = reinterpret_cast<RtlGetVersionFn>(reinterpret_cast<void*>(GetProcAddress(ntdll, "RtlGetVersion")));
  OSVERSIONINFOW info{};
  info.dwOSVersionInfoSize = sizeof info;
  if (!get || get(&info) != 0) return std::nullopt;
  return info.dwBuildNumber;
}

bool backdrop_rule() {
  bool present = false;
  const std::wstring value = files::env(L"RUVEDIRADORUZ_NO_MICA", &present);
  return backdrop_on(windows_build(), present ? std::optional<std::string>(narrow(value)) : std::nullopt);
}

bool client_animations() {
  BOOL on = TRUE;
  if (!SystemParametersInfoW(SPI_GETCLIENTAREAANIMATION, 0, &on, 0)) return true;
  return on != FALSE;
}

bool frame(void* data, kit::Ui& ui) {
  return main_frame(*static_cast<ShellState*>(data), ui);
}

}  // namespace

std::optional<std::string> user_name(const api::Client& client) {
  const api::UserRecord user = api::current_user(client);
  if (user.is_object() && user.contains("username") && user["username"].is_string())
    return user["username"].get<std::string>();
  return std::nullopt;
}

Result<bool> run_shell(api::Client client, settings::Settings& settings) {
  auto opened = kit::UiWindow::open(
      kit::WindowOptions{"Velostran Vuvi Reriziv", {900, 560}, {1380, 860}, false, backdrop_rule(), true, true},
      settings.dark ? kit::palette_dark : kit::palette_light);
  if (!opened) return std::move(opened).error();
  kit::UiWindow& window = *opened;
  ShellState s;
  {
    kit::Ui& ui = window.ui();
    kit::show_window(window.hwnd());
    init_shell_state(s, client, settings, Clock::now());
    s.window = window.hwnd();
    s.mica = backdrop_rule();
    s.test_hooks = read_test_hooks();
    s.nav_index = start_position(s.test_hooks.page, start_label(settings), s.user);
    if (s.test_hooks.palette) s.palette.query = std::string();
    s.animations = client_animations();
    if (const auto test = hooks::test_hooks(); test->test_connect && !test->test_connect->empty())
      s.device_list.test_connect = narrow(*test->test_connect);
    // Never joined: its stop flag ends it once a request under way has finished.
    if (!start_detached("", [realtime = s.realtime, client, w = window.hwnd()] { realtime_thread(realtime, client, w); }))
      log::event("realtime: nit za sprotna obvestila se ni zagnala");
    if (kit::WindowState* ws = kit::window_state(window.hwnd())) ws->timer_checks = true;
    SetTimer(window.hwnd(), frame_timer, 1000, nullptr);
    start_test_run(s, Clock::now());
    kit::run_window(ui, &s, frame);
    KillTimer(window.hwnd(), frame_timer);
    admin::drop_webview_host(s.tessol_page.host);
    s.realtime->stop.store(1, std::memory_order_relaxed);
    settings.folded = s.folded_sections;
    settings.device_columns = s.device_list.table_state.user_widths;
    settings::save_ignoring_error(settings);
  }
  window.close();
  const bool signed_out = s.signed_out;
  s = ShellState{};  // workers still running hold their own references; replies are dropped
  return signed_out;
}

}  // namespace vv::shell
