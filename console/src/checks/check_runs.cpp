/*
 * Runs checks on a device one at a time and stores each outcome under its catalogue index.
 * run_checks queues the order and starts the first check; start_check_run builds the script and
 * hands it to a worker thread; take_check_reply, called from the window's frames, stores the
 * answer and starts the next check. CheckRuns is touched only on the calling side, as the worker
 * owns copies of what it needs and answers through the Pending slot. Its running index names the
 * check that the awaited reply belongs to.
 */
#include "checks/check_runs.h"

#include "checks/checks_report.h"
#include "checks/run_time.h"
#include "device/agent_command.h"
#include "log/log.h"
#include "present/value_text.h"

namespace vv::checks {
namespace {

using json = nlohmann::json;

// Accepts labels of 1 to 63 letters, digits and hyphens, with no hyphen at either end, and 253
// characters in total. Quotes, spaces and colons are refused. After one trailing dot is dropped,
// "a.." still fails, because the loop also visits the empty label after the remaining dot.
bool dns_name(std::string_view host) {
  if (!host.empty() && host.back() == '.') host.remove_suffix(1);  // a fully qualified name
  if (host.empty() || host.size() > 253) return false;
  std::size_t start = 0;
  while (start <= host.size()) {
    std::size_t end = host.find('.', start);
    if (end == std::string_view::npos) end = host.size();
    const std::string_view label = host.substr(start, end - start);
    if (label.empty() || label.size() > 63 || label.front() == '-' || label.back() == '-') return false;
    for (const char c : label)
      if (!((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-')) return false;
    start = end + 1;
  }
  return true;
}

}  // namespace

// results and run_times are parallel and indexed by check, so if either has the wrong size both
// are reset together. Vectors that are already whole keep their contents.
void make_results_whole(CheckRuns& runs) {
  if (runs.results.size() == check_count && runs.run_times.size() == check_count) return;
  runs.results.assign(check_count, CheckResult{});
  runs.run_times.assign(check_count, std::string());
}

bool check_running(const CheckRuns& runs) { return runs.reply.busy(); }

std::optional<std::pair<std::string, std::uint16_t>> script_server(std::string_view address) {
  auto server = present::server_host(address);
  if (!server) return std::nullopt;
  // Only names and address literals go into the script: the host is quoted
  // there, and nothing else has a reason to be a host.
  if (!dns_name(server->first)) return std::nullopt;
  return server;
}

void start_check_run(HWND window, CheckRuns& runs, const api::Client& client, const std::string& device_id,
                     std::size_t index) {
  if (index >= check_count) return;
  make_results_whole(runs);
  // A missing client is reported the same way as an address that script_server refuses.
  const auto server = client ? script_server(client->base) : std::nullopt;
  if (!server) {
    runs.results[index] = failed_check(bad_server_address_text);
    // The next check would meet the same address, so the rest of the queue is given up.
    runs.queue.clear();
    return;
  }
  const CheckDefinition& check = check_catalogue[index];
  std::string script = build_check_script(check, server->first, server->second);
  log::write(log::Level::Info, "pregledi", device_id + ": zagon " + std::string(check.id));
  // A local slot, moved into runs only once the thread has started; on failure running and reply
  // stay as they were.
  Pending<api::ApiResult> slot;
  const Status started =
      start_request(slot, window, [client, id = device_id, script = std::move(script), limit = check.time_limit_seconds]() mutable {
        return check_run_thread(std::move(client), std::move(id), std::move(script), limit);
      });
  if (!started) {
    runs.results[index] = failed_check(started.error().message);
    runs.queue.clear();
    return;
  }
  // The reply does not say which check it answers, so the index is kept beside it. Replacing reply
  // while another check is still awaited would lose that answer, so callers start a run only when
  // check_running is false.
  runs.running = index;
  runs.reply = std::move(slot);
}

// Executes on the worker thread, hence the arguments by value. The script gets limit_seconds, and
// run_agent_command that limit plus command_limit_extra_seconds.
api::ApiResult check_run_thread(api::Client client, std::string device_id, std::string script,
                                std::uint64_t limit_seconds) {
  json args = {{"script", std::move(script)}, {"timeoutSeconds", limit_seconds}};
  return device::run_agent_command(client, device_id, "script.run", std::move(args),
                                   static_cast<std::int64_t>(limit_seconds + command_limit_extra_seconds));
}

// The view points into data, which must outlive it. Data that is not an object, or has no string
// "output", gives an empty view.
std::string_view script_output(const json& data) {
  if (data.is_object())
    if (const auto it = data.find("output"); it != data.end() && it->is_string())
      return it->get_ref<const std::string&>();
  return {};
}

// Finished requires at least one finding; a reply that arrived without any counts as a failure and
// quotes the exit code.
CheckResult result_of_reply(const api::ApiResult& reply) {
  if (!reply.ok()) return failed_check(reply.error().message);
  const json& data = reply.value();
  OutputFindings findings = read_script_output(script_output(data));
  if (!findings.empty()) return finished_check(std::move(findings));
  // Stays null when the reply has no exit code, and the text then shows "null"; an exit code of 1
  // shows "1".
  json code;
  if (data.is_object())
    if (const auto it = data.find("exitCode"); it != data.end()) code = *it;
  return failed_check("Skripta ni vrnila ugotovitev (izhodna koda " + code.dump() + ").");
}

// Returns false while no reply has arrived, so it can be called every frame, and true once one was
// taken. A failed check does not stop the queue: the next one starts either way, and only a
// failure to start empties it.
bool take_check_reply(HWND window, CheckRuns& runs, const api::Client& client, const std::string& device_id) {
  std::optional<api::ApiResult> reply = runs.reply.take();
  if (!reply) return false;
  make_results_whole(runs);
  const std::size_t index = runs.running;
  if (index >= check_count) return true;
  runs.results[index] = result_of_reply(*reply);
  // Recorded for failed replies too; a check that could not be started keeps its earlier time.
  runs.run_times[index] = time_text();
  if (runs.results[index].state == CheckState::Finished) {
    const auto [errors, warnings] = count_levels(runs.results[index].findings);
    log::write(log::Level::Info, "pregledi",
               device_id + ": " + std::string(check_catalogue[index].id) + " – " + std::to_string(errors) +
                   " napak, " + std::to_string(warnings) + " opozoril");
  }
  if (!runs.queue.empty()) {
    const std::size_t next = runs.queue.front();
    // Removed before the start, because start_check_run may clear the queue itself.
    runs.queue.pop_front();
    start_check_run(window, runs, client, device_id, next);
  }
  return true;
}

void run_checks(HWND window, CheckRuns& runs, const api::Client& client, const std::string& device_id,
                std::span<const std::size_t> order) {
  if (order.empty()) return;
  // Replaces whatever was still queued. For the order 3, 0, 11 the queue becomes 0, 11 and check 3
  // starts at once. The queue is filled first, so that a failed start can clear it.
  runs.queue.assign(order.begin() + 1, order.end());
  start_check_run(window, runs, client, device_id, order.front());
}

}  // namespace vv::checks
