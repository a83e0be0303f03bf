#pragma once
// The request workers of the main window: each runs on its own thread
// (start_request of base/worker.h), owns copies of its arguments, makes its
// server calls and returns the one reply the frame takes from its slot.
#include <string>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "base/result.h"

namespace vv::pages {

// A path pattern with one placeholder filled by an id from the server: the id
// is one percent-encoded segment (api::fill_path); an empty id is an error.
Result<std::string> id_path(std::string_view pattern, std::string_view id);

api::ApiResult fetch_dashboard_thread(api::Client client);            // GET /api/dashboard
api::ApiResult fetch_alerts_thread(api::Client client);               // GET /api/alerts
api::ApiResult fetch_management_jobs_thread(api::Client client);      // GET /api/management/jobs
api::ApiResult fetch_notifications_thread(api::Client client);        // GET /api/notifications
api::ApiResult fetch_sessions_thread(api::Client client);             // GET /api/sessions?pageSize=500
api::ApiResult fetch_customers_thread(api::Client client);            // GET /api/customers
api::ApiResult fetch_all_devices_thread(api::Client client);          // GET /api/devices?page=1&pageSize=1000
api::ApiResult fetch_server_setting_thread(api::Client client, std::string key);  // GET /api/settings/{key}
api::ApiResult fetch_device_thread(api::Client client, std::string device_id);    // GET /api/devices/{id}
api::ApiResult mfa_setup_thread(api::Client client);                  // POST /api/auth/mfa/setup
api::ApiResult answer_join_request_thread(api::Client client, std::string id, bool allow);
// A caller-given method and path (already filled), with an optional JSON body.
api::ApiResult request_thread(api::Client client, std::string method, std::string path,
                              std::optional<nlohmann::json> body = std::nullopt);
api::ApiResult put_json_thread(api::Client client, std::string path, nlohmann::json body);

// The server path streamed into `local_path`. The bytes go to a temporary
// name beside it, renamed into place only when the download is complete, so a
// failure leaves no partial file. Success: {"shranjeno": local path}.
api::ApiResult download_to_file_thread(api::Client client, std::string server_path, std::wstring local_path);
// As above into a new file in its folder (made when missing), then opened in
// the program Windows associates with it. Reports nothing.
void download_and_open_thread(api::Client client, std::string server_path, std::wstring local_path);

// The file as the one part "file" of a multipart form, with a fresh boundary.
api::ApiResult upload_file_multipart_thread(api::Client client, std::string server_path, std::string file_name,
                                            std::string bytes);
// A signed package: the form's five texts ("product", "version", "channel",
// "signature", "releaseNotes"; empty when the body has no text under one)
// before the file, under the package's boundary.
api::ApiResult upload_update_package(api::Client client, std::string endpoint, std::string file_name,
                                     std::string bytes, nlohmann::json body);
api::ApiResult post_body_thread(api::Client client, std::string server_path, std::string content_type,
                                std::string bytes);

// The temporary name a download is written under before it is complete.
std::wstring download_temp_path(const std::wstring& local_path);

}  // namespace vv::pages
