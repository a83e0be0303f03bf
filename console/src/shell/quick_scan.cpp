/*
 * Turns a request of the network page into a dialog with its job. take_network_request fills an
 * idle slot: three kinds open their dialog at once, while the quick scan first fetches the devices
 * and step_flow then builds the computer choice from the reply. Each JobConfirm joins a dialog, a
 * maker that creates the job once the form is answered, and a handler that turns the server's
 * reply into effects such as reloading the sites. Makers hold the client and ids by value, because
 * the request is gone by the time of the answer.
 */
#include "shell/quick_scan.h"

#include <utility>

#include "base/json_fields.h"
#include "kit/toasts.h"
#include "pages/action_form.h"
#include "pages/request_workers.h"
#include "present/white_space.h"
#include "lan/site_requests.h"

namespace vv::shell {
namespace {

using json = nlohmann::json;

// The notice travels with the site reload; the end of the frame shows it once.
std::optional<kit::Dialog> site_created(kit::Ui&, pages::DialogEffects& fx, const json& reply) {
  fx.reload_network_sites = true;
  fx.network_notice = std::string(quick_scan_done_text);
  // Without a string "id" in the reply, the sites are still reloaded and the notice still set;
  // only the new site is not named.
  if (const std::string* id = json_field_string(reply, "id")) fx.new_network_site = *id;
  return std::nullopt;
}

// Shared by deleting a site, removing a device and recording consent. The reply is not read, since
// reloading the sites brings in the change.
std::optional<kit::Dialog> network_job_done(kit::Ui&, pages::DialogEffects& fx, const json&) {
  fx.reload_network_sites = true;
  return std::nullopt;
}

constexpr const char* statement_label =
    "Pisna izjava stranke (samo za starejše namestitve; zapiše se v revizijski dnevnik)";

}  // namespace

// The field order is a contract: 0 is the computer and 1 the statement. required_field and
// quick_network_site_request both go by these positions, not by the keys.
kit::Dialog quick_scan_dialog(std::span<const json> computers) {
  kit::ChoiceOptions choices;
  for (const json& c : computers) {
    const json* state = json_field(c, "state");
    // Only the exact string "Offline" leaves a computer out. Of three with the states "Online",
    // "Offline" and none, the first and third are offered.
    if (state && state->is_string() && state->get_ref<const std::string&>() == "Offline") continue;
    choices.emplace_back(json_field_text(c, "id"), json_field_text(c, "displayName"));
  }
  // Taken before the choices are moved into the field below. With no computer left, the choice
  // starts empty.
  std::string first = choices.empty() ? std::string() : choices.front().first;
  std::vector<kit::DialogField> fields{
      pages::new_form_field(kit::FieldKind::Choice, std::move(choices), "d", "Računalnik", std::move(first)),
      pages::new_form_field(kit::FieldKind::Text, {}, "w", statement_label, std::string()),
  };
  std::vector<kit::DialogStep> steps(1);
  steps[0].title = "Kateri računalnik naj pregleda omrežje?";
  steps[0].text =
      "Računalnik mora biti na zvezi. Pregled samo bere omrežje in stranke ne moti (brez obvestila). Pri novih "
      "namestitvah velja soglasje iz namestitvenega programa, pri starejših zapisana pisna izjava.";
  steps[0].first_field = 0;
  steps[0].field_count = 2;
  steps[0].final_label = "Preglej";
  // Consent is the customer's: never proposed by the console, always typed.
  steps[0].required_field = 1;
  steps[0].required_message = std::string(lan::statement_missing_text);
  return kit::dialog_form_next("Preglej omrežje računalnika", std::move(fields), std::move(steps));
}

// The span is needed only during this call, as the dialog holds its own texts. The maker reads the
// form as answered, not the one built here.
pages::dialog::JobConfirm draw_quick_scan_picker(api::Client client, std::span<const json> computers) {
  pages::JobMaker maker = [client = std::move(client)](const kit::Dialog& form) {
    return make_quick_network_site_job(client, form.fields);
  };
  return pages::dialog::JobConfirm{quick_scan_dialog(computers), std::move(maker), quick_scan_job_kind, site_created};
}

pages::DialogState step_flow(kit::Ui& ui, const pages::DialogContext& ctx, pages::DialogEffects& fx, LoadingDevices d) {
  std::optional<api::ApiResult> reply = d.reply.take();
  // Or-ed in, so that a flag already set in these effects is not cleared when the reply is here.
  fx.keep_waiting |= !reply;
  if (!reply) return d;
  if (!*reply) {
    kit::toast(ui, kit::ToastKind::Error, reply->error().message);
    return pages::dialog::Idle{};
  }
  // A reply without an "items" array leaves the list empty, and the form then opens with no
  // computer to choose.
  std::vector<json> computers;
  const json& value = reply->value();
  if (value.is_object() && value.contains("items") && value["items"].is_array())
    computers.assign(value["items"].begin(), value["items"].end());
  return draw_quick_scan_picker(ctx.client, computers);
}

pages::dialog::JobConfirm delete_site_confirm(api::Client client, const NetPageRequest& request) {
  kit::Dialog d = kit::dialog_confirm("Izbriši omrežje",
                                      "Izbrišem »" + request.site_name +
                                          "« z vsemi najdenimi napravami, opombami in fotografijami? Tega ni mogoče "
                                          "razveljaviti.",
                                      "Izbriši", true);
  // A plain confirmation has no fields, so the form is ignored. The maker keeps its client and
  // site id and copies them into each job it makes.
  pages::JobMaker maker = [client = std::move(client), site = request.site_id](const kit::Dialog&) -> pages::JobBox {
    return std::make_unique<pages::CallJob>([client, site] { return delete_network_site_job(client, site); });
  };
  return pages::dialog::JobConfirm{std::move(d), std::move(maker), network_job_kind, network_job_done};
}

pages::dialog::JobConfirm remove_device_confirm(api::Client client, const NetPageRequest& request) {
  kit::Dialog d = kit::dialog_confirm("Odstrani napravo",
                                      "Odstranim »" + request.device_name +
                                          "« s skice? Ob naslednjem pregledu se vrne, če je še v omrežju.",
                                      "Odstrani", true);
  // The path needs both ids, as the device is addressed within its site.
  pages::JobMaker maker = [client = std::move(client), site = request.site_id,
                           device = request.device_id](const kit::Dialog&) -> pages::JobBox {
    return std::make_unique<pages::CallJob>([client, site, device] { return remove_site_device_job(client, site, device); });
  };
  return pages::dialog::JobConfirm{std::move(d), std::move(maker), network_job_kind, network_job_done};
}

pages::dialog::JobConfirm record_consent_form(api::Client client, const NetPageRequest& request) {
  std::vector<kit::DialogField> fields{pages::new_form_field(kit::FieldKind::Text, {}, "w", "Pisna izjava stranke", {})};
  std::vector<kit::DialogStep> steps(1);
  steps[0].title = "Privolitev stranke za »" + request.site_name + "«";
  steps[0].text =
      "Stranka za to omrežje še ni privolila v pregled. Vpišite njeno pisno izjavo (kdo in kdaj); zapiše se v "
      "revizijski dnevnik.";
  steps[0].field_count = 1;
  steps[0].final_label = "Potrdi privolitev";
  // The statement is the only field here, so its position is 0, not 1 as in the quick scan's form.
  steps[0].required_field = 0;
  steps[0].required_message = std::string(lan::statement_missing_text);
  kit::Dialog d = kit::dialog_form_next("Privolitev stranke", std::move(fields), std::move(steps));
  pages::JobMaker maker = [client = std::move(client), site = request.site_id](const kit::Dialog& form) -> pages::JobBox {
    // The statement is trimmed while the job is being made; a form without fields gives an empty
    // one instead of reading past the end.
    std::string statement = form.fields.empty() ? std::string() : present::trim_white(form.fields[0].value);
    return std::make_unique<pages::CallJob>([client, site, statement = std::move(statement)] {
      return lan::record_site_consent(client, site, statement);
    });
  };
  return pages::dialog::JobConfirm{std::move(d), std::move(maker), consent_job_kind, network_job_done};
}

// If site_path gives no path, its error becomes the job's result and nothing is sent.
api::ApiResult delete_network_site_job(const api::Client& client, const std::string& site_id) {
  auto path = lan::site_path("/api/network-sites/{site}", site_id);
  if (!path) return std::move(path).error();
  return api::request(client, "DELETE", *path);
}

api::ApiResult remove_site_device_job(const api::Client& client, const std::string& site_id, const std::string& device_id) {
  auto path = lan::site_path("/api/network-sites/{site}/devices/{device}", site_id, device_id);
  if (!path) return std::move(path).error();
  return api::request(client, "DELETE", *path);
}

// While the slot is busy or something waits in the queue, the request stays with the caller, and a
// later call can take it. What already waits therefore goes first.
void take_network_request(kit::Ui& ui, pages::DialogQueue& slot, const pages::DialogContext& ctx,
                          std::optional<NetPageRequest>& request) {
  if (!request || !pages::is_idle(slot.current) || !slot.waiting.empty()) return;
  // Moved out and reset before anything is opened, so a request is acted on once. If the fetch
  // below cannot start, the request is used up and only the toast remains.
  const NetPageRequest taken = std::move(*request);
  request.reset();
  switch (taken.kind) {
    // The one kind that goes on below the switch, because it needs the devices before it has a
    // dialog; the others return.
    case NetPageRequest::QuickScan: break;
    case NetPageRequest::DeleteSite: slot.current = delete_site_confirm(ctx.client, taken); return;
    case NetPageRequest::RemoveDevice: slot.current = remove_device_confirm(ctx.client, taken); return;
    case NetPageRequest::RecordConsent: slot.current = record_consent_form(ctx.client, taken); return;
  }
  LoadingDevices loading;
  const Status started = start_request(loading.reply, ctx.window, [client = ctx.client]() mutable {
    return pages::fetch_all_devices_thread(std::move(client));
  });
  if (!started) {
    kit::toast(ui, kit::ToastKind::Error, started.error().message);
    return;
  }
  // Set directly instead of queued, since the check at the top found the slot idle and nothing
  // waiting.
  slot.current = std::move(loading);
}

// Read by position, and a short list leaves the rest empty: the values "pc-7" and " da " give the
// device "pc-7" and the statement "da", and "pc-7" alone gives an empty statement.
QuickNetworkSite quick_network_site_request(const std::vector<kit::DialogField>& fields) {
  QuickNetworkSite site;
  if (!fields.empty()) site.device_id = fields[0].value;
  if (fields.size() > 1) site.written = present::trim_white(fields[1].value);
  return site;
}

// Both keys are always sent, an empty statement as "".
json quick_network_site_body(const QuickNetworkSite& site) {
  return json{{"deviceId", site.device_id}, {"written", site.written}};
}

api::ApiResult quick_network_site_job(const api::Client& client, const QuickNetworkSite& site) {
  return api::request(client, "POST", "/api/network-sites/quick", quick_network_site_body(site));
}

// The fields are read now, not when the job runs, so the job owns its values and does not depend
// on the form staying alive.
pages::JobBox make_quick_network_site_job(api::Client client, const std::vector<kit::DialogField>& fields) {
  return std::make_unique<pages::CallJob>([client = std::move(client), site = quick_network_site_request(fields)] {
    return quick_network_site_job(client, site);
  });
}

}  // namespace vv::shell
