// Sections: system programs; the web page; the tunnel's tool; WinBox.
#include "network/tool_launch.h"

#include <windows.h>

#include "base/files.h"
#include "base/json_fields.h"
#include "base/process_launch.h"
#include "base/utf.h"
#include "kit/clipboard.h"
#include "lan/tool_texts.h"
#include "log/log.h"
#include "pages/file_chooser.h"
#include "pages/process_launcher.h"

namespace vv::network {
namespace {

// ---- system programs ----

Status start_ssh(const std::string& address, const std::string& alias) {
  const std::wstring known_hosts = files::data_folder() + L"\\known_hosts";
  // With /c the command interpreter runs the command that follows and then ends.
  std::vector<std::wstring> args{L"/c"};
  for (const std::string& token : lan::ssh_command_tokens(address, narrow(known_hosts), alias))
    args.push_back(widen(token));
  return launch_process_in(system_program(L"cmd.exe"), args, {});
}

Status start_remote_desktop(const std::string& address) {
  return launch_process_in(system_program(L"mstsc.exe"), {widen("/v:" + address)}, {});
}

// The folder of a program path: everything before its last separator, the
// root's kept ("C:" alone would name the drive's current folder instead).
std::wstring folder_of(const std::wstring& path) {
  // For "C:\WinBox.exe" the cut is 2 and the result is "C:\"; for "C:\Tools\WinBox.exe" it is 8
  // and the result is "C:\Tools".
  const std::size_t cut = path.find_last_of(L"\\/");
  if (cut == std::wstring::npos) return std::wstring();
  return path.substr(0, cut == 2 && path[1] == L':' ? cut + 1 : cut);
}

// The program runs in its own folder and gets the address as its only argument.
Status start_winbox_program(const std::wstring& path, const std::string& address) {
  return launch_process_in(path, {widen(address)}, folder_of(path));
}

std::string winbox_failed_text(const std::string& system_text) {
  return "WinBoxa ni bilo mogoče zagnati (" + system_text + "). Izberite delujočo različico programa.";
}

// Accepts "C:\x" and "\\server"; refuses "C:x" and "\x", which depend on the current folder or
// drive. The size checks come first so that the indexing stays in range.
bool is_absolute(const std::wstring& path) {
  if (path.size() >= 3 && path[1] == L':' && (path[2] == L'\\' || path[2] == L'/')) return true;
  return path.size() >= 3 && path[0] == L'\\' && path[1] == L'\\' && path[2] != L'\\';
}

// A folder that already ends in a separator, such as "C:\", gets no second one.
std::wstring join(const std::wstring& folder, const wchar_t* name) {
  if (!folder.empty() && (folder.back() == L'\\' || folder.back() == L'/')) return folder + name;
  return folder + L"\\" + name;
}

// PATH as the system reads it: ";"-separated, a quoted entry may hold ";".
std::vector<std::wstring> split_path_variable(const std::wstring& value) {
  std::vector<std::wstring> out;
  std::wstring entry;
  bool quoted = false;
  for (const wchar_t c : value) {
    // The quote only switches the mode and is not stored: "C:\a;b";C:\c gives C:\a;b and C:\c. An
    // unclosed quote makes the rest one entry.
    if (c == L'"') quoted = !quoted;
    else if (c == L';' && !quoted) out.push_back(std::exchange(entry, {}));
    else entry.push_back(c);
  }
  // The last entry has no ";" after it; an empty value therefore yields one empty entry, which the
  // caller's is_absolute check drops.
  out.push_back(entry);
  return out;
}

}  // namespace

// ---- the web page ----

void apply_web_reply(NetworkPageState& s, const api::Client& client, api::ApiResult reply) {
  if (!reply) {
    s.tunnel.tunnel_note = reply.error().message;
    return;
  }
  const std::string* url = json_field_string(*reply, "url");
  if (!url) {
    s.tunnel.tunnel_note = "Naprava nima spletne strani.";
    return;
  }
  // Only an http(s) address with a host, or a path of our server, reaches the browser.
  const std::optional<std::string> address = lan::web_address(*url, client->base);
  if (!address) {
    s.tunnel.tunnel_note = "Strežnik je vrnil neveljaven naslov spletne strani.";
    // The log line leaves out the refused address itself.
    log::write(log::Level::Warn, "omrezje", "open-web: refused address");
    return;
  }
  log::write(log::Level::Info, "omrezje", "open-web: " + lan::masked_web_address(*address));
  (void)pages::open_with_default_program(widen(*address));
  const nlohmann::json* port = json_field(*reply, "port");
  s.tunnel.tunnel_note = "Spletna stran je odprta v brskalniku (vrata " + (port ? port->dump() : std::string("null")) + ").";
}

// ---- the tunnel's tool ----

void apply_tunnel_outcome(NetworkPageState& s, const settings::Settings& settings, lan::TunnelOutcome outcome) {
  // The name and port noted with the request are used, since another device may be selected by
  // now.
  const std::string name = s.tunnel.requested_device_name;
  const std::int64_t port = s.tunnel.requested_port;
  if (!outcome) {
    s.tunnel.tunnel_note = outcome.error().message;
    s.status = "!" + outcome.error().message;
    return;
  }
  const lan::TunnelInfo& info = *outcome;
  // The tunnel request succeeded but the device's port did not answer: no address is copied, no
  // program started and no last tunnel recorded.
  if (!info.reachable) {
    s.tunnel.tunnel_note = name + " · vrata " + std::to_string(port) + "\n" + info.probe_error;
    s.status = "!" + info.probe_error;
    return;
  }
  (void)kit::clipboard_set_text(info.address);
  std::string result;
  bool ok = true;
  bool winbox_failed = false;
  // Sets both the text and the ok flag, which later picks between the success status and the "!"
  // one.
  const auto program_result = [&](const char* label, const Status& started) {
    if (started) {
      result = std::string(label) + ": program je zagnan.";
    } else {
      result = std::string(label) + ": zagon programa ni uspel (" + started.error().message + ").";
      ok = false;
    }
  };
  switch (port) {
    case 22:
      // The requested device's site: the technician may have picked another site meanwhile.
      program_result("SSH", start_ssh(info.address,
                                      lan::ssh_host_key_alias(s.tunnel.requested_site_id, s.tunnel.requested_device_id)));
      break;
    case 3389:
      program_result("Oddaljeno namizje", start_remote_desktop(info.address));
      break;
    // WinBox brings its own text because several installed copies may be tried, and its failure is
    // also kept as a flag of the page.
    case 8291: {
      const WinboxStart w = start_winbox(settings, info.address);
      result = w.text;
      ok = w.started;
      winbox_failed = !w.started;
      break;
    }
    // For other ports no program is started; the address is already on the clipboard.
    default:
      result = "Tunel je pripravljen.";
  }
  s.tunnel.tunnel_note = name + " · " + info.address + "\n" + result;
  s.status = ok ? "Tunel do " + name + " je pripravljen." : "!" + result;
  // Recorded even when the program failed to start, because pick_winbox needs this address for
  // another try.
  s.last_tunnel = LastTunnel{s.tunnel.requested_device_id, name, port, info.address};
  s.winbox_failed = winbox_failed;
}

// ---- WinBox ----

bool is_winbox_program(const std::wstring& path) {
  if (!is_absolute(path)) return false;
  const std::size_t cut = path.find_last_of(L"\\/");
  const std::wstring name = cut == std::wstring::npos ? path : path.substr(cut + 1);
  const std::size_t dot = name.rfind(L'.');
  // Refuses a name without a dot and one that is only an extension, such as ".exe".
  if (name.empty() || name == L".." || dot == std::wstring::npos || dot == 0) return false;
  const std::wstring ext = name.substr(dot + 1);
  // Setting bit 0x20 turns an ASCII capital into its small letter, so "WinBox.EXE" passes as well.
  if (ext.size() != 3 || (ext[0] | 0x20) != L'e' || (ext[1] | 0x20) != L'x' || (ext[2] | 0x20) != L'e') return false;
  // The disk is asked last, after the cheap text checks; a missing file and a folder named like a
  // program both fail here.
  const DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && !(attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::optional<std::wstring> first_winbox_program(const std::vector<std::wstring>& paths) {
  for (const std::wstring& p : paths)
    if (is_winbox_program(p)) return p;
  return std::nullopt;
}

// Lists paths in order of preference without checking that they exist: the remembered one, the
// usual install folders, Desktop and Downloads, PATH, then the drive root. The environment comes
// in through `env`, and an unset variable just skips its folders.
std::vector<std::wstring> winbox_candidates(const std::optional<std::string>& remembered, const EnvReader& env,
                                            const std::wstring& program_folder) {
  std::vector<std::wstring> out;
  if (remembered) out.push_back(widen(*remembered));
  std::vector<std::wstring> folders;
  if (const auto local = env(L"LOCALAPPDATA")) folders.push_back(join(join(*local, L"Programs"), L"WinBox"));
  folders.push_back(program_folder);
  // Some of these variables can name the same folder, so the list may hold duplicates.
  for (const wchar_t* var : {L"ProgramFiles", L"ProgramW6432", L"ProgramFiles(x86)"})
    if (const auto pf = env(var)) {
      folders.push_back(join(join(*pf, L"MikroTik"), L"WinBox"));
      folders.push_back(join(*pf, L"WinBox"));
    }
  if (const auto home = env(L"USERPROFILE")) {
    folders.push_back(join(join(*home, L"Desktop"), L"WinBox_Windows"));
    folders.push_back(join(*home, L"Desktop"));
    folders.push_back(join(join(*home, L"Downloads"), L"WinBox_Windows"));
    folders.push_back(join(*home, L"Downloads"));
  }
  // Relative PATH entries are left out because they would be looked up from the current folder.
  if (const auto path = env(L"PATH"))
    for (const std::wstring& entry : split_path_variable(*path))
      if (is_absolute(entry)) folders.push_back(entry);
  folders.push_back(L"C:\\");
  // Each folder gives two paths, WinBox.exe ahead of WinBox64.exe, before the next folder is
  // considered.
  for (const std::wstring& f : folders) {
    out.push_back(join(f, L"WinBox.exe"));
    out.push_back(join(f, L"WinBox64.exe"));
  }
  return out;
}

WinboxStart start_winbox(const settings::Settings& settings, const std::string& address) {
  const EnvReader env = [](const wchar_t* name) -> std::optional<std::wstring> {
    bool present = false;
    std::wstring value = files::env(name, &present);
    // A variable that is set but empty counts as unset; joining onto it would give a path without
    // a drive.
    if (!present || value.empty()) return std::nullopt;
    return value;
  };
  std::optional<std::string> last_error;
  // The first candidate that starts ends the search; one that exists but fails only leaves its
  // error and the next is tried.
  for (const std::wstring& path : winbox_candidates(settings.winbox_path, env, folder_of(files::program_path()))) {
    if (!is_winbox_program(path)) continue;
    const Status started = start_winbox_program(path, address);
    if (started) return {winbox_started_text, true};
    last_error = started.error().message;
  }
  // A program found but not startable is reported with the last error, apart from the case where
  // none was found.
  if (last_error) return {winbox_failed_text(*last_error), false};
  return {winbox_missing_text, false};
}

// Tries just the given path and does not fall back to the other candidates, so the technician
// learns whether this choice works.
Result<std::string> launch_winbox(const std::wstring& path, const std::string& address) {
  if (!is_winbox_program(path)) return make_error(winbox_missing_text);
  const Status started = start_winbox_program(path, address);
  if (!started) return make_error(winbox_failed_text(started.error().message));
  return std::string(winbox_started_text);
}

void pick_winbox(NetworkPageState& s, HWND owner, settings::Settings& settings) {
  // Without a recorded tunnel there is no address to pass to the program.
  if (!s.last_tunnel) return;
  const std::vector<std::wstring> chosen =
      pages::open_files_dialog(owner, L"Izberite WinBox", pages::FileFilter{L"Programi Windows (*.exe)", L"*.exe"});
  if (chosen.empty()) return;
  const Result<std::string> started = launch_winbox(chosen.front(), s.last_tunnel->address);
  if (!started) {
    s.status = "!" + started.error().message;
    return;
  }
  // Remembered only after it has started, so a failing choice does not replace the earlier path;
  // from now on it is the first candidate.
  settings.winbox_path = narrow(chosen.front());
  settings::save_ignoring_error(settings);
  s.winbox_failed = false;
  s.tunnel.tunnel_note = s.last_tunnel->device_name + " · " + s.last_tunnel->address + "\n" + winbox_started_text;
  s.status = winbox_started_text;
}

void open_winbox_download_page() { (void)pages::open_with_default_program(widen(winbox_download_address)); }

}  // namespace vv::network
