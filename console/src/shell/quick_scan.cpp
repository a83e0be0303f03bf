#include "shell/quick_scan.h"

#include <utility>

#include "base/json_fields.h"
#include "pages/action_form.h"
#include "present/white_space.h"

namespace vv::shell {
namespace {
using json = nlohmann::json;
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

dialog::JobConfirm draw_quick_scan_picker(api::Client client, std::span<const json> computers) {
  JobMaker maker = [client = std::move(client)](const kit::Dialog& form) {
    return make_quick_network_site_job(client, form.fields);
  };
  return dialog::JobConfirm{quick_scan_dialog(computers), std::move(maker), quick_scan_job_kind};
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
