#pragma once
// File transfers through the server's transfer service: the console creates a
// transfer record, the agent moves the bytes between the customer's disk and
// the server, and the console uploads or downloads the record's content.
// Every function blocks: call it on a worker thread, never in a frame.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "base/result.h"

namespace vv::transfer {

using Progress = std::function<void(std::uint64_t bytes_done)>;
using CancelRequested = std::function<bool()>;

// SHA-256 of the file's content, 64 lower-case hex digits, read 1 MiB at a time.
Result<std::string> sha256_file(const std::wstring& path);

// Creates an upload transfer and sends the content in pieces of at most 4 MiB
// from the offset the server already holds; the server's last reply.
api::ApiResult upload_transfer(const api::Client& client, std::string_view device_id, const std::wstring& local_path,
                               std::string_view remote_path, bool print, const Progress& progress);

// Creates a download transfer, waits for the agent, streams the content to a
// temporary file beside the target and checks its SHA-256; the target is
// replaced only after a good check.
Status download_transfer(const api::Client& client, std::string_view device_id, std::string_view remote_path,
                         const std::wstring& local_path, const CancelRequested& cancel, const Progress& progress);

// Uploads one file into the named folder of the customer's computer under a
// free name; the remote path written.
Result<std::string> send_file_to_place(const api::Client& client, std::string_view device_id,
                                       const std::wstring& local_path, std::string_view place,
                                       const Progress& progress);

// A plain file that can be read (not a folder, not a link).
bool is_regular_file(const std::wstring& path);
// The last path component as UTF-8, invalid UTF-16 replaced.
std::string local_name(const std::wstring& path);

// The waits of the download's status polling; tests shorten them.
void set_poll_interval_for_tests(std::chrono::milliseconds interval);

}  // namespace vv::transfer
