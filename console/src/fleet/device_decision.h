#pragma once
// Approving or rejecting a newly registered computer: the confirmation put
// into the dialog slot and the job it runs once confirmed.
#include <string>

#include "api/api.h"
#include "pages/dialog_flow.h"
#include "pages/dialog_state.h"
#include "fleet/fleet_requests.h"

namespace vv::fleet {

// The approval or rejection question of a new computer.
struct DecisionTexts {
  std::string title, text, confirm, kind;
  bool danger = false;
};
DecisionTexts decision_texts(const std::string& label, bool reject);

// Approve: POST enable. Reject: POST revoke, then DELETE the device; the first error is the result.
api::ApiResult decide_new_device_job(const api::Client& client, const std::string& device_id, bool reject);
pages::JobMaker make_decide_new_device_job(api::Client client, std::string device_id, bool reject);

// The "Odobri računalnik" or "Zavrni računalnik" question as a JobConfirm.
pages::dialog::JobConfirm decision_dialog(const api::Client& client, const NewDeviceDecision& decision);

}  // namespace vv::fleet
