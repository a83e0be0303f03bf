// The safe reboot's workers: each step on the agent in turn, the first
// failure ending the worker with its error.
#include "checks/script_findings.h"
#include "device/agent_command.h"
#include "device_tools/safe_reboot_tool.h"
#include "device_tools/tool_scripts.h"

namespace vv::device_tools {
namespace {

using json = nlohmann::json;

// Carries out the agent's side of the reboot: the checks before it, the command, and the checks
// after it. Each function makes its calls one after another and returns a single result, either a
// JSON object with one key per step or the first error. They own all their arguments and touch no
// tool state, so the drawer applies the result later. The limits are in seconds and hold for one
// step each.
constexpr std::uint64_t precheck_limit = 60, boot_limit = 30, list_limit = 30, postcheck_limit = 90;

}  // namespace

// The step limits add up to 120 s (60 + 30 + 30). An error in a later step discards the earlier
// findings, so the model gets either all three keys or none.
api::ApiResult reboot_precheck_thread(api::Client client, std::string device_id, std::string precheck_body) {
  FindingsResult pre = run_tool_script(client, device_id, precheck_body, precheck_limit);
  if (!pre) return std::move(pre).error();
  FindingsResult boot = run_tool_script(client, device_id, boot_time_script, boot_limit);
  if (!boot) return std::move(boot).error();
  api::ApiResult svc = device::run_agent_command(client, device_id, "service.list", nullptr, list_limit);
  if (!svc) return svc;
  return json{{"pre", findings_to_json(pre.value())},
              {"boot", boot_time_of(boot.value())},
              {"svc", std::move(svc).value()}};
}

// A success here is only the agent's answer to the command. Whether the computer went down and
// came back is settled by the waiting and the post-check.
api::ApiResult reboot_command_thread(api::Client client, std::string device_id) {
  return device::run_agent_command(client, device_id, "power.reboot", nullptr, 20);
}

api::ApiResult reboot_postcheck_thread(api::Client client, std::string device_id, std::string after_body,
                                       std::string path_body,
                                       std::optional<std::pair<std::string, std::uint16_t>> server) {
  // The same script as in the pre-check, so both boot times are texts of the same form.
  FindingsResult boot = run_tool_script(client, device_id, boot_time_script, boot_limit);
  if (!boot) return std::move(boot).error();
  api::ApiResult svc = device::run_agent_command(client, device_id, "service.list", nullptr, list_limit);
  if (!svc) return svc;
  FindingsResult post = run_tool_script(client, device_id, after_body, postcheck_limit);
  if (!post) return std::move(post).error();
  // Stays an empty array when no server is known, so the "path" key is present in either case.
  json path = json::array();
  // The assignments go in front of the script body, which then finds both variables set. Host
  // example.local and port 8443 give $Server = 'example.local' and, on the next line, $Port =
  // 8443.
  if (server) {
    // The host is a checked name or address literal, quoted all the same.
    const std::string script = "$Server = '" + checks::quote_powershell(server->first) + "'\n$Port = " +
                               std::to_string(server->second) + "\n" + path_body;
    FindingsResult found = run_tool_script(client, device_id, script, postcheck_limit);
    if (!found) return std::move(found).error();
    path = findings_to_json(found.value());
  }
  return json{{"boot", boot_time_of(boot.value())},
              {"svc", std::move(svc).value()},
              {"post", findings_to_json(post.value())},
              {"path", std::move(path)}};
}

}  // namespace vv::device_tools
