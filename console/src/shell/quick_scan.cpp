#include "shell/quick_scan.h"

#include <utility>

#include "base/json_fields.h"
#include "kit/toasts.h"
#include "pages/action_form.h"
#include "pages/request_workers.h"
#include "present/white_space.h"

namespace vv::shell {
namespace {

using json = nlohmann::json;

std::optional<kit::Dialog> site_created(kit::Ui& ui, pages::DialogEffects& fx, const json&) {
  kit::toast(ui, kit::ToastKind::Success, std::string(quick_scan_done_text));
  fx.reload_network_sites = true;
  return std::nullopt;
}

}  // namespace

kit::Dialog quick_scan_dialog(std::span<const json> computers) {
  kit::ChoiceOptions choices;
  for (const json& c : computers) {
    const json* state = json_field(c, "state");
    if (state && state->is_string() && state->get_ref<const std::string&>() == "Offline") continue;
    choices.emplace_back(json_field_text(c, "id"), json_field_text(c, "displayName"));
  }
  std::string first = choices.empty() ? std::string() : choices.front().first;
  std::vector<kit::DialogField> fields{
      pages::new_form_field(kit::FieldKind::Choice, std::move(choices), "d", "Računalnik", std::move(first)),
      pages::new_form_field(kit::FieldKind::Text, {}, "w",
                     "Pisna izjava stranke (samo za starejše namestitve; zapiše se v revizijski dnevnik)",
                     std::string(quick_scan_default_statement)),
  };
  std::vector<kit::DialogStep> steps(1);
  steps[0].title = "Kateri računalnik naj pregleda omrežje?";
  steps[0].text =
      "Računalnik mora biti na zvezi. Pregled samo bere omrežje in stranke ne moti (brez obvestila). Pri novih "
      "namestitvah velja soglasje iz namestitvenega programa, pri starejših zapisana pisna izjava.";
  steps[0].first_field = 0;
  steps[0].field_count = 2;
  steps[0].final_label = "Preglej";
  return kit::dialog_form_next("Preglej omrežje računalnika", std::move(fields), std::move(steps));
}

pages::dialog::JobConfirm draw_quick_scan_picker(api::Client client, std::span<const json> computers) {
  pages::JobMaker maker = [client = std::move(client)](const kit::Dialog& form) {
    return make_quick_network_site_job(client, form.fields);
  };
  return pages::dialog::JobConfirm{quick_scan_dialog(computers), std::move(maker), quick_scan_job_kind, site_created};
}

pages::DialogState step_flow(kit::Ui& ui, const pages::DialogContext& ctx, pages::DialogEffects& fx, LoadingDevices d) {
  std::optional<api::ApiResult> reply = d.reply.take();
  fx.keep_waiting |= !reply;
  if (!reply) return d;
  if (!*reply) {
    kit::toast(ui, kit::ToastKind::Error, reply->error().message);
    return pages::dialog::Idle{};
  }
  std::vector<json> computers;
  const json& value = reply->value();
  if (value.is_object() && value.contains("items") && value["items"].is_array())
    computers.assign(value["items"].begin(), value["items"].end());
  return draw_quick_scan_picker(ctx.client, computers);
}

void take_network_request(kit::Ui& ui, pages::DialogQueue& slot, const pages::DialogContext& ctx,
                          std::optional<NetPageRequest>& request) {
  if (!request || !pages::is_idle(slot.current) || !slot.waiting.empty()) return;
  request.reset();
  LoadingDevices loading;
  const Status started = start_request(loading.reply, ctx.window, [client = ctx.client]() mutable {
    return pages::fetch_all_devices_thread(std::move(client));
  });
  if (!started) {
    kit::toast(ui, kit::ToastKind::Error, started.error().message);
    return;
  }
  slot.current = std::move(loading);
}

QuickNetworkSite quick_network_site_request(const std::vector<kit::DialogField>& fields) {
  QuickNetworkSite site;
  if (!fields.empty()) site.device_id = fields[0].value;
  if (fields.size() > 1) site.written = present::trim_white(fields[1].value);
  return site;
}

json quick_network_site_body(const QuickNetworkSite& site) {
  return json{{"deviceId", site.device_id}, {"written", site.written}};
}

api::ApiResult quick_network_site_job(const api::Client& client, const QuickNetworkSite& site) {
  return api::request(client, "POST", "/api/network-sites/quick", quick_network_site_body(site));
}

pages::JobBox make_quick_network_site_job(api::Client client, const std::vector<kit::DialogField>& fields) {
  return std::make_unique<pages::CallJob>([client = std::move(client), site = quick_network_site_request(fields)] {
    return quick_network_site_job(client, site);
  });
}

}  // namespace vv::shell
