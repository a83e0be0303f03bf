#pragma once
// The console update confirmed in the offer dialog: check, download and stage
// on the job worker; the window installs when the reply carries the version.
#include <optional>

#include <nlohmann/json.hpp>

#include "kit/ui.h"
#include "pages/dialog_flow.h"
#include "pages/jobs.h"

namespace vv::shell {

inline constexpr const char* update_job_tag = "update";

// {"version": v} when v is staged; otherwise the error text for the technician.
api::ApiResult download_console_update_job(api::Client client);
pages::JobBox make_console_update_job(api::Client client);
// The update job ended: the frame installs the staged version.
std::optional<kit::Dialog> update_staged(kit::Ui& ui, pages::DialogEffects& fx, const nlohmann::json& reply);

}  // namespace vv::shell
