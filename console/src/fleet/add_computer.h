#pragma once
// What the server creates for the technician to hand on: an install link with
// its code for a new customer computer.
// The dialogs are pure builders; the link is made by a job on the job worker.
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/api.h"
#include "kit/dialog.h"
#include "pages/jobs.h"

namespace vv::fleet {

inline constexpr const char* install_job_kind = "install";

// The two-step form "Dodaj računalnik" with the customers to choose from.
kit::Dialog add_computer_dialog(std::span<const nlohmann::json> customers);

// The request of the confirmed form.
struct InstallLinkRequest {
  std::string label;
  std::optional<std::string> customer_id;
  std::int32_t valid_hours = 72;
  std::int32_t max_uses = 1;
};
InstallLinkRequest install_link_request(const std::vector<kit::DialogField>& fields);
nlohmann::json install_link_body(const InstallLinkRequest& request);
api::ApiResult create_install_link_job(const api::Client& client, const InstallLinkRequest& request);
pages::JobBox make_install_link_job(api::Client client, const std::vector<kit::DialogField>& fields);

// "Pošljite stranki to povezavo": link, code and validity, each ready to copy.
kit::Dialog enrollment_result_text(const nlohmann::json& reply);
}  // namespace vv::fleet
