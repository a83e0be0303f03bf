#pragma once
// The console update confirmed in the offer dialog: check, download and stage
// on the job worker; the window installs when the reply carries the version.
#include "pages/jobs.h"

namespace vv::shell {

inline constexpr const char* update_job_tag = "update";

// {"version": v} when v is staged; otherwise the error text for the technician.
api::ApiResult download_console_update_job(api::Client client);
pages::JobBox make_console_update_job(api::Client client);

}  // namespace vv::shell
