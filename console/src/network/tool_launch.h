#pragma once
// The tools a ready tunnel or web address starts: the browser, SSH in a
// command window, the remote desktop client and WinBox, each through the one
// process seam, by full path, with quoted arguments.
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "api/api.h"
#include "lan/device_tunnel.h"
#include "network/page_state.h"
#include "settings/settings.h"

namespace vv::network {

inline constexpr const char* winbox_started_text = "WinBox je zagnan.";
inline constexpr const char* winbox_missing_text =
    "WinBox na tem računalniku ni najden. Izberite program ali ga prenesite pri MikroTiku.";
inline constexpr const char* winbox_download_address = "https://mikrotik.com/download/winbox";

// The open-web reply: the address opened in the browser, the note set.
void apply_web_reply(NetworkPageState& s, const api::Client& client, api::ApiResult reply);
// The tunnel outcome: the address copied and the port's tool started.
void apply_tunnel_outcome(NetworkPageState& s, const settings::Settings& settings, lan::TunnelOutcome outcome);

// ---- WinBox ----

// An absolute path of an existing file named *.exe (not ".exe" alone).
bool is_winbox_program(const std::wstring& path);
std::optional<std::wstring> first_winbox_program(const std::vector<std::wstring>& paths);
// Where WinBox is looked for, in order; `env` reads one environment variable.
using EnvReader = std::function<std::optional<std::wstring>(const wchar_t* name)>;
std::vector<std::wstring> winbox_candidates(const std::optional<std::string>& remembered, const EnvReader& env,
                                            const std::wstring& program_folder);
struct WinboxStart {
  std::string text;
  bool started = false;
};
WinboxStart start_winbox(const settings::Settings& settings, const std::string& address);
// A program the technician chose: the success text, or the error.
Result<std::string> launch_winbox(const std::wstring& path, const std::string& address);
// "Izberi WinBox …": the chosen program started, remembered and saved.
void pick_winbox(NetworkPageState& s, HWND owner, settings::Settings& settings);
void open_winbox_download_page();

}  // namespace vv::network
