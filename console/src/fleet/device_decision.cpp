/*
 * Turns a recorded choice about a new computer into a confirmation dialog and the server requests
 * behind it. decision_dialog joins the texts, a maker that builds the job, and the step to run
 * after success. The job carries its own copies of the client, id and flag, and its run ends in
 * decide_new_device_job.
 */
#include "fleet/device_decision.h"

#include "kit/toasts.h"
#include "pages/request_workers.h"

namespace vv::fleet {
namespace {

struct DecideJob final : pages::Job {
  api::Client client;
  std::string device_id;
  bool reject = false;
  api::ApiResult run() override { return decide_new_device_job(client, device_id, reject); }
};

}  // namespace

DecisionTexts decision_texts(const std::string& label, bool reject) {
  if (reject) return {"Zavrni računalnik", "Zavrnem in odstranim »" + label + "«?", "Zavrni", "reject", true};
  return {"Odobri računalnik",
          "Odobrim »" + label + "«? Po odobritvi ga boste lahko povezali na oddaljeno sejo.", "Odobri", "approve",
          false};
}

api::ApiResult decide_new_device_job(const api::Client& client, const std::string& device_id, bool reject) {
  // An id that gives no valid path ends the job before anything is sent.
  const Result<std::string> path = pages::id_path(reject ? "/api/devices/{id}/revoke" : "/api/devices/{id}/enable", device_id);
  if (!path) return path.error();
  api::ApiResult first = api::request(client, "POST", path.value());
  // An approval is complete after one request. For a rejection a failed revoke also stops here, so
  // a device is deleted only once its revoke has succeeded.
  if (!first || !reject) return first;
  const Result<std::string> device = pages::id_path("/api/devices/{id}", device_id);
  if (!device) return device.error();
  return api::request(client, "DELETE", device.value());
}

pages::JobMaker make_decide_new_device_job(api::Client client, std::string device_id, bool reject) {
  // Copies its captures instead of moving them, so the maker can be called more than once.
  return [client = std::move(client), device_id = std::move(device_id), reject](const kit::Dialog&) -> pages::JobBox {
    auto job = std::make_unique<DecideJob>();
    job->client = client;
    job->device_id = device_id;
    job->reject = reject;
    return job;
  };
}

pages::dialog::JobConfirm decision_dialog(const api::Client& client, const NewDeviceDecision& decision) {
  DecisionTexts t = decision_texts(decision.label, decision.reject);
  return pages::dialog::JobConfirm{kit::dialog_confirm(std::move(t.title), std::move(t.text), std::move(t.confirm), t.danger),
                            make_decide_new_device_job(client, decision.id, decision.reject), std::move(t.kind),
                            [reject = decision.reject](kit::Ui& ui, pages::DialogEffects& fx, const nlohmann::json&) {
                              kit::toast(ui, kit::ToastKind::Success,
                                         reject ? "Računalnik je odstranjen." : "Računalnik je odobren.");
                              // The loaded rows still show the computer as it was before the
                              // decision, so the list is asked for again.
                              fx.reload_device_list = true;
                              return std::optional<kit::Dialog>();
                            }};
}

}  // namespace vv::fleet
