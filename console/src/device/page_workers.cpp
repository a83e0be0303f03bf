/*
 * Each worker body turns its arguments into one blocking request and returns the outcome as a
 * value. Agent commands share one path through run_agent_command with their own arguments and time
 * limits, while the wake and update records are plain GETs to the server. The download is the
 * longest path: it prepares the folder, settles a free local name and then transfers the file
 * there.
 */
#include "device/page_workers.h"

#include <windows.h>

#include "api/request_path.h"
#include "base/files.h"
#include "base/utf.h"
#include "device/agent_command.h"
#include "transfer/transfer.h"

namespace vv::device {
namespace {

using json = nlohmann::json;

// The id is placed into the pattern first; if that fails, its error is returned and no request
// goes out.
api::ApiResult get_device_path(const api::Client& client, std::string_view pattern, std::string_view device_id) {
  Result<std::string> path = api::id_path(pattern, device_id);
  if (!path) return std::move(path).error();
  return api::request(client, "GET", path.value());
}

// The seconds given here travel inside the arguments, apart from the limit of the request that
// carries them.
json script_args(std::string script, int seconds) {
  json args = json::object();
  args["script"] = std::move(script);
  args["timeoutSeconds"] = seconds;
  return args;
}

}  // namespace

api::ApiResult run_script_thread(api::Client client, std::string device_id, std::string script) {
  // The script's 60 s end 15 s before the request's 75, which leaves time for the answer to travel
  // back. The safe change keeps the same margin with 90 and 105.
  return run_agent_command(client, device_id, "script.run", script_args(std::move(script), 60), 75);
}

api::ApiResult safe_change_script_thread(api::Client client, std::string device_id, std::string script) {
  return run_agent_command(client, device_id, "script.run", script_args(std::move(script), 90), 105);
}

// One call asks for 120 s of samples at 5 s intervals, about 24 of them, so metrics that should go
// on need a new call.
void live_metrics_thread(api::Client client, std::string device_id) {
  json args = json::object();
  args["durationSeconds"] = 120;
  args["enabled"] = true;
  args["intervalSeconds"] = 5;
  (void)run_agent_command(client, device_id, "metrics.live", std::move(args), 20);
}

api::ApiResult diagnostics_thread(api::Client client, std::string device_id) {
  return run_agent_command(client, device_id, "diagnostics.run", nullptr, 120);
}

api::ApiResult screen_preview_thread(api::Client client, std::string device_id) {
  return run_agent_command(client, device_id, "screen.preview", nullptr, 20);
}

api::ApiResult wake_thread(api::Client client, std::string device_id) {
  return get_device_path(client, "/api/devices/{id}/wake", device_id);
}

api::ApiResult agent_update_thread(api::Client client, std::string device_id) {
  return get_device_path(client, "/api/devices/{id}/agent-update", device_id);
}

// The two commands run one after the other, so their limits add up to 40 s. Drives are not asked
// for once the places have failed.
Result<std::vector<FilePlace>> file_places_thread(api::Client client, std::string device_id) {
  api::ApiResult places = run_agent_command(client, device_id, "fs.places", nullptr, 20);
  if (!places) return std::move(places).error();
  api::ApiResult drives = run_agent_command(client, device_id, "fs.drives", nullptr, 20);
  if (!drives) return std::move(drives).error();
  return read_file_places(places.value(), drives.value());
}

api::ApiResult list_directory_thread(api::Client client, std::string device_id, std::string path) {
  json args = json::object();
  args["path"] = std::move(path);
  return run_agent_command(client, device_id, "fs.list", std::move(args), 30);
}

std::wstring downloads_folder() {
  return files::join(files::join(files::temp_dir(), L"VelostranVuvi"), L"Prenosi");
}

Result<std::string> download_file_thread(api::Client client, std::string device_id, std::string remote_path,
                                         std::string file_name) {
  // Checked before the folder is made, so a missing id leaves nothing behind on the disk.
  if (device_id.empty()) return make_error("Naprava nima oznake.");
  const std::wstring folder = downloads_folder();
  // The technician reads why in the system's own words.
  if (!files::create_dirs(folder)) {
    // Read at once, because later system calls may replace the last error. If the system has no
    // text for the code, the message names the folder instead.
    const std::uint32_t code = GetLastError();
    std::string text = files::system_message(code);
    if (text.empty()) return files::code_error(code, "Mape " + narrow(folder) + " ni mogoče ustvariti");
    return make_sys_error(code, std::move(text));
  }
  // The agent's name is outside input: one base name inside the folder, never over an existing file.
  const std::string name = safe_download_name(file_name, [&](const std::string& candidate) {
    // The test joins folder and candidate just as the target below does, so the path checked is
    // the path written.
    const std::wstring path = files::join(folder, widen(candidate));
    return files::exists(path);
  });
  const std::wstring target = files::join(folder, widen(name));
  // The first callback always answers false and the second ignores its number: this download
  // offers no cancelling and reports no progress.
  Status done = transfer::download_transfer(client, device_id, remote_path, target, [] { return false; },
                                            [](std::uint64_t) {});
  if (!done) return std::move(done).error();
  return narrow(target);
}

}  // namespace vv::device
