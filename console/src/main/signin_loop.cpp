#include "main/signin_loop.h"

#include "base/worker.h"
#include "kit/ui_window.h"
#include "kit/widget_id.h"
#include "log/log.h"
#include "main/main.h"
#include "main/saved_signin.h"
#include "main/signin_window.h"
#include "remote/keyboard_hook.h"
#include "remote/session_registry.h"
#include "shell/shell.h"
#include "update/update.h"

namespace vv::main {

api::Client run_signin_window(settings::Settings& settings, const std::string& server,
                              std::optional<std::string> token) {
  auto opened = kit::UiWindow::open(
      kit::WindowOptions{"Velostran Vuvi \xE2\x80\x94 prijava", {0, 0}, {980, 640}, true, true, false, false},
      kit::palette_dark);
  if (!opened) {
    fatal_start_error("prijavnega okna", opened.error());
    return nullptr;
  }
  kit::UiWindow& window = *opened;
  SignInResult result;
  {
    kit::Ui& ui = window.ui();
    kit::show_window(window.hwnd());
    ui.focus = kit::widget_id(settings.username.empty() ? "login.user" : "login.pass");
    log::write(log::Level::Info, "prijava",
               "prijavno okno: strežnik " + server + ", shranjena seja " + (token ? "da" : "ne"));
    SignInState state;
    if (token) {
      // Without a thread for the refresh the technician signs in by hand.
      if (auto started = start_resume_request(window.hwnd(), server, std::move(*token))) {
        state.pending = std::move(started).value();
        state.resuming = true;
      }
    }
    state.server = server;
    state.username = settings.username;
    state.remember = settings.remember;
    SignInFrameData data{&state, &settings, &result};
    kit::run_window(ui, &data, signin_frame);
    log::write(log::Level::Info, "prijava",
               std::string("prijavno okno zaprto, prijavljen: ") + (result.client ? "da" : "ne"));
  }
  window.close();
  return std::move(result.client);
}

namespace {

void signin_passes(settings::Settings& settings) {
  for (;;) {
    const std::string server = settings::server_in_effect(settings);
    std::optional<std::string> token = load_saved_sign_in(settings, server);
    api::Client client = run_signin_window(settings, server, std::move(token));
    if (!client) return;
    log::write(log::Level::Info, "zagon",
               "uporabnik " + shell::user_name(client).value_or("?") + " prijavljen, odprem glavno okno");
    // Never joined: it holds its own reference to the client and ends by itself. Without
    // a thread for it the main window's periodic check tries again.
    (void)start_detached("", [client] { update::check_thread(client); });
    // The loop keeps a reference for the sign-out: the sessions end on the
    // server and report their quality before the logout revokes the sign-in.
    const Result<bool> shell_outcome = shell::run_shell(client, settings);
    if (!shell_outcome) fatal_start_error("glavnega okna", shell_outcome.error());
    const bool again = shell_outcome && *shell_outcome;
    log::write(log::Level::Info, "zagon",
               std::string("glavno okno zaprto (ponovna prijava: ") + (again ? "true" : "false") + ")");
    remote::close_sessions();
    if (!again) return;
    api::sign_out(client);
  }
}

}  // namespace

void run_signin_loop(settings::Settings& settings) {
  signin_passes(settings);
  // Before the statics go: the hook thread reads the session registry.
  remote::stop_keyboard_hook();
  // A quick end must not cut off the system line of the log's start-up thread.
  wait_for_log_sys();
}

}  // namespace vv::main
