#pragma once
// Running the catalogue's checks of one device on its agent: one at a time,
// each its own "script.run" with the check's limit, the reply turned into
// findings; several checks wait in a queue and start one after another.
#include <windows.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "api/api.h"
#include "base/worker.h"
#include "checks/check_catalogue.h"
#include "checks/check_result.h"

namespace vv::checks {

// The checks' run state of one device; only the main window's thread touches it.
struct CheckRuns {
  std::size_t running = 0;          // the check whose reply is awaited, while reply is busy
  Pending<api::ApiResult> reply;    // a check runs exactly while this is busy
  std::vector<CheckResult> results;  // one per catalogue index once made whole
  std::vector<std::string> run_times;
  std::deque<std::size_t> queue;    // waiting to run, in order
};

inline constexpr const char* bad_server_address_text = "Naslova strežnika ni bilo mogoče prebrati.";
inline constexpr std::uint64_t command_limit_extra_seconds = 15;

// 20 results and 20 run times, all not run, unless it already holds exactly 20.
void make_results_whole(CheckRuns& runs);

bool check_running(const CheckRuns& runs);

// The host and port of a server address as they go into a check's script;
// none when its host is not a DNS name or an IPv4 literal.
std::optional<std::pair<std::string, std::uint16_t>> script_server(std::string_view address);

// Starts check index on the device (an index past the catalogue does nothing).
// A server address that cannot be read fails the check and empties the queue.
void start_check_run(HWND window, CheckRuns& runs, const api::Client& client, const std::string& device_id,
                     std::size_t index);

// The worker: "script.run" {"script", "timeoutSeconds": limit}, the command
// itself limited to limit + 15.
api::ApiResult check_run_thread(api::Client client, std::string device_id, std::string script,
                                std::uint64_t limit_seconds);

// The reply data's "output" when it is text, else the empty text.
std::string_view script_output(const nlohmann::json& data);

// The outcome of one reply: findings, or the failed text.
CheckResult result_of_reply(const api::ApiResult& reply);

// The running check's reply when it has come: its result, its run time, the
// log line; then the next queued check starts. True when a reply was taken.
bool take_check_reply(HWND window, CheckRuns& runs, const api::Client& client, const std::string& device_id);

// Runs the checks in this order: the first now, the others queued after it.
void run_checks(HWND window, CheckRuns& runs, const api::Client& client, const std::string& device_id,
                std::span<const std::size_t> order);


}  // namespace vv::checks
