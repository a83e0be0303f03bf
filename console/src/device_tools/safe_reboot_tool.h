#pragma once
// The safe reboot tool: its state in the checks tab's per-device state, its
// four workers and its drawer.
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "api/api.h"
#include "base/worker.h"
#include "device_tools/note_save.h"
#include "device_tools/safe_reboot_model.h"
#include "kit/ui.h"

namespace vv::device_tools {

struct SafeRebootState : RebootModel {
  Pending<api::ApiResult> worker;        // pre-check, command or post-check
  Pending<api::ApiResult> probe_worker;  // the agent probe
  NoteSave note_save;                    // kept when the tool starts again
};

// The checks tab keeps frames coming while this holds.
bool safe_reboot_busy(const SafeRebootState& s);

// {"pre", "boot", "svc"}: "pred-zagonom" (60 s), the boot time (30 s), service.list (30 s).
api::ApiResult reboot_precheck_thread(api::Client client, std::string device_id, std::string precheck_body);
// power.reboot, 20 s.
api::ApiResult reboot_command_thread(api::Client client, std::string device_id);
// {"boot", "svc", "post", "path"}: the boot time, service.list, "po-zagonu"
// (90 s) and, with the server's host known, "pot" for it (90 s).
api::ApiResult reboot_postcheck_thread(api::Client client, std::string device_id, std::string after_body,
                                       std::string path_body,
                                       std::optional<std::pair<std::string, std::uint16_t>> server);

float draw_safe_reboot_tool(kit::Ui& ui, SafeRebootState& state, const api::Client& client,
                            std::string_view device_id, std::string_view device_name, float x, float y, float width);

}  // namespace vv::device_tools
