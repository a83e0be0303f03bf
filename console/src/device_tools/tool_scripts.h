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

namespace vv::device_tools {

using Findings = std::vector<checks::ScriptFinding>;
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

// Hand-over JSON: one {"d", "l", "t"} object per finding, in order.
using checks::level_word;
nlohmann::json findings_to_json(const Findings& findings);
// Never fails: a non-array gives none; missing or mistyped members give empty
// texts and level INFO.
Findings findings_from_json(const nlohmann::json& value);

struct ServiceRow {
  std::string name;          // never empty
  std::string display_name;  // may be empty
  bool running = false;      // "status" is exactly "Running"
  bool automatic = false;    // "startType" is exactly "Automatic"
  bool operator==(const ServiceRow&) const = default;
};

// The rows of a service.list reply in its order; a non-array gives none.
std::vector<ServiceRow> parse_service_rows(const nlohmann::json& value);
// The next row from it on, it left past the element used; elements without a
// non-empty "name" text are skipped. None at the end.
std::optional<ServiceRow> service_row(nlohmann::json::const_iterator& it, nlohmann::json::const_iterator end);

}  // namespace vv::device_tools
