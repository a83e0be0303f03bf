#pragma once
// The device page's requests, each the body of one worker (start_request of
// base/worker.h): it owns copies of what it needs, blocks on the server or
// the agent, and returns the one reply the page takes from its slot. Device
// ids go into paths as one percent-encoded segment; an empty id sends nothing.
#include <string>
#include <vector>

#include "api/api.h"
#include "base/result.h"
#include "device/file_listing.h"

namespace vv::device {

// "script.run" {"script", "timeoutSeconds": 60} with the request limit 75.
api::ApiResult run_script_thread(api::Client client, std::string device_id, std::string script);
// The same for a safe change: 90 and 105.
api::ApiResult safe_change_script_thread(api::Client client, std::string device_id, std::string script);
// "metrics.live" {"durationSeconds": 120, "enabled": true, "intervalSeconds": 5}, 20 s; the reply is dropped.
void live_metrics_thread(api::Client client, std::string device_id);
api::ApiResult diagnostics_thread(api::Client client, std::string device_id);     // "diagnostics.run", 120 s
api::ApiResult screen_preview_thread(api::Client client, std::string device_id);  // "screen.preview", 20 s
api::ApiResult wake_thread(api::Client client, std::string device_id);            // GET …/wake: readiness only
api::ApiResult agent_update_thread(api::Client client, std::string device_id);    // GET …/agent-update
// "fs.places", then "fs.drives" (20 s each); the first failure fails the whole read.
Result<std::vector<FilePlace>> file_places_thread(api::Client client, std::string device_id);
// "fs.list" {"path"}, 30 s.
api::ApiResult list_directory_thread(api::Client client, std::string device_id, std::string path);

// The folder downloads go to: VelostranVuvi\Prenosi in the temporary folder.
std::wstring downloads_folder();
// Downloads one file of the device into downloads_folder() (made when
// missing) under the safe form of its name, never over an existing file; the
// saved file's path.
Result<std::string> download_file_thread(api::Client client, std::string device_id, std::string remote_path,
                                         std::string file_name);

}  // namespace vv::device
