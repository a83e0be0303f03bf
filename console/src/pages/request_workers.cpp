/*
 * Carries out API requests as plain functions that return the server's reply or an error as an
 * ApiResult. The simple reads go through get, and paths with an id are filled by id_path first.
 * Downloads stream into a temporary file that is renamed at the end, while uploads build the whole
 * multipart form in memory before sending it. Arguments are taken by value, so a function can run
 * on a thread that outlives its caller's variables.
 */
#include "pages/request_workers.h"

#include <windows.h>

#include <utility>

#include "base/file.h"
#include "base/files.h"
#include "base/random.h"
#include "api/request_path.h"
#include "base/utf.h"
#include "pages/multipart.h"
#include "pages/process_launcher.h"

namespace vv::pages {
namespace {

api::ApiResult get(api::Client client, std::string_view path) { return api::request(client, "GET", path); }

}  // namespace

Result<std::string> id_path(std::string_view pattern, std::string_view id) {
  return api::id_path(pattern, id);
}

api::ApiResult fetch_dashboard_thread(api::Client client) { return get(std::move(client), "/api/dashboard"); }
api::ApiResult fetch_alerts_thread(api::Client client) { return get(std::move(client), "/api/alerts"); }
api::ApiResult fetch_management_jobs_thread(api::Client client) {
  return get(std::move(client), "/api/management/jobs");
}
api::ApiResult fetch_notifications_thread(api::Client client) { return get(std::move(client), "/api/notifications"); }
api::ApiResult fetch_sessions_thread(api::Client client) { return get(std::move(client), "/api/sessions?pageSize=500"); }
api::ApiResult fetch_customers_thread(api::Client client) { return get(std::move(client), "/api/customers"); }
api::ApiResult fetch_all_devices_thread(api::Client client) {
  return get(std::move(client), "/api/devices?page=1&pageSize=1000");
}
api::ApiResult fetch_server_setting_thread(api::Client client, std::string key) {
  // An id that cannot be put into the path ends the call here with id_path's error, before any
  // request is made.
  const Result<std::string> path = id_path("/api/settings/{key}", key);
  if (!path) return path.error();
  return get(std::move(client), path.value());
}
api::ApiResult fetch_device_thread(api::Client client, std::string device_id) {
  const Result<std::string> path = id_path("/api/devices/{id}", device_id);
  if (!path) return path.error();
  return get(std::move(client), path.value());
}
api::ApiResult mfa_setup_thread(api::Client client) { return api::request(client, "POST", "/api/auth/mfa/setup"); }

api::ApiResult answer_join_request_thread(api::Client client, std::string id, bool allow) {
  const Result<std::string> path = id_path("/api/join-requests/{id}/respond", id);
  if (!path) return path.error();
  const nlohmann::json body{{"allow", allow}};
  return api::request(client, "POST", path.value(), body);
}

api::ApiResult request_thread(api::Client client, std::string method, std::string path,
                              std::optional<nlohmann::json> body) {
  // The pointer refers to this function's own body parameter, which lives until the request
  // returns; null stands for no body.
  return api::request(client, method, path, body ? &*body : nullptr);
}

api::ApiResult put_json_thread(api::Client client, std::string path, nlohmann::json body) {
  return api::request(client, "PUT", path, body);
}

// The suffix is only appended, so the temporary file lies in the target's folder and the final
// rename stays on one volume.
std::wstring download_temp_path(const std::wstring& local_path) { return local_path + L".part"; }

api::ApiResult download_to_file_thread(api::Client client, std::string server_path, std::wstring local_path) {
  const std::wstring temp = download_temp_path(local_path);
  Result<files::File> file = files::File::create(temp);
  // The file is created before the request, so a target that cannot be written fails without
  // contacting the server. The system's error code is passed on with the message.
  if (!file) return api::ApiError{file.error().message, std::nullopt, 0, file.error().sys_code};
  const Status got = api::download(
      client, server_path, [&](std::string_view piece) { return file->write_all(piece.data(), piece.size()); },
      nullptr);
  // The transfer is over, so this hold on the client is given up before the disk work.
  client.reset();
  // Flushes only after a complete transfer; otherwise the download's own error is carried on.
  Status done = got ? file->flush() : got;
  // Must come before the rename and the removal, since Windows by default refuses both while a
  // handle is open.
  file->close();
  if (done) done = files::rename_replace(temp, local_path);
  // One exit for a failed transfer, flush or rename. The result of the removal is dropped so that
  // the caller gets the error that caused it.
  if (!done) {
    (void)files::remove(temp);
    return std::move(done).error();
  }
  return nlohmann::json{{"shranjeno", narrow(local_path)}};
}

void download_and_open_thread(api::Client client, std::string server_path, std::wstring local_path) {
  (void)files::create_dirs(files::parent(local_path));
  // local_path is copied here, not moved, because the call that opens the file still needs it. A
  // failed download ends the function with nothing opened.
  if (!download_to_file_thread(std::move(client), std::move(server_path), local_path)) return;
  (void)open_with_default_program(local_path);
}

api::ApiResult upload_file_multipart_thread(api::Client client, std::string server_path, std::string file_name,
                                            std::string bytes) {
  // The same boundary has to go into the body and the content type, so it is fixed before either
  // is built.
  const std::string boundary = multipart_boundary(bytes, random_word);
  std::string body = multipart_body(boundary, file_name, bytes);
  // The form now holds its own copy of the file. clear alone keeps the capacity, so shrink_to_fit
  // asks for the memory back, to avoid holding the file twice during the upload.
  bytes.clear();
  bytes.shrink_to_fit();
  return api::post_body(client, server_path, multipart_content_type(boundary), std::move(body));
}

api::ApiResult upload_update_package(api::Client client, std::string endpoint, std::string file_name,
                                     std::string bytes, nlohmann::json body) {
  // The arrays run in parallel: index i is one key, its value and its form text. contents has one
  // slot more, so five keys give six entries with the file last.
  static constexpr std::string_view keys[] = {"product", "version", "channel", "signature", "releaseNotes"};
  std::string values[std::size(keys)];
  FormText texts[std::size(keys)];
  std::string_view contents[std::size(keys) + 1];
  for (std::size_t i = 0; i < std::size(keys); ++i) {
    // A body that is no object, a missing key and a value that is no string all leave values[i]
    // empty; the text part is still added to the form.
    if (body.is_object())
      if (const auto it = body.find(keys[i]); it != body.end() && it->is_string()) values[i] = it->get<std::string>();
    texts[i] = FormText{keys[i], values[i]};
    // This view points into values[i], so values must not change once it has been taken.
    contents[i] = values[i];
  }
  contents[std::size(keys)] = bytes;
  const std::string boundary = multipart_boundary(contents, package_multipart_boundary, random_word);
  std::string form = multipart_body(boundary, texts, file_name, bytes);
  // The last entry of contents still refers to bytes, so contents must not be read from here on.
  bytes.clear();
  bytes.shrink_to_fit();
  return api::post_body(client, endpoint, multipart_content_type(boundary), std::move(form));
}

api::ApiResult post_body_thread(api::Client client, std::string server_path, std::string content_type,
                                std::string bytes) {
  return api::post_body(client, server_path, content_type, std::move(bytes));
}

}  // namespace vv::pages
