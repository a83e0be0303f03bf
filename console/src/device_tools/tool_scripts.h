#pragma once
// Device-tool scripts: a tool's body wrapped in the checks' prelude and a
// catch, sent as "script.run", its output read into findings; the findings'
// JSON hand-over between a worker and its drawer; the device's service list.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "base/result.h"
#include "base/worker.h"
#include "checks/script_findings.h"
#include "device_tools/findings_json.h"

namespace vv::device_tools {

using FindingsResult = Result<Findings>;  // the command's error, unchanged

inline constexpr std::string_view command_failed_title = "Ukaz ni uspel";

// prelude + "try {\n" + body + "\n} catch { Kx 'NAPAKA' '<failed_title>' $_.Exception.Message }\n"
std::string wrap_tool_script(std::string_view body, std::string_view failed_title);

// Blocks (worker threads only): "script.run" {"script", "timeoutSeconds": T},
// the command limited to T + 15; the reply's "output" read into findings.
FindingsResult run_tool_script(const api::Client& client, std::string_view device_id, std::string_view body,
                               std::uint64_t limit_seconds);

// The same for a worker of its own, the catch saying "Ukaz ni uspel".
FindingsResult tool_script_thread(api::Client client, std::string device_id, std::string body,
                                  std::uint64_t limit_seconds);
// Starts tool_script_thread into the slot; a running one's answer is dropped.
Status start_tool_script(Pending<FindingsResult>& slot, HWND window, const api::Client& client,
                         std::string_view device_id, std::string body, std::uint64_t limit_seconds);

}  // namespace vv::device_tools
