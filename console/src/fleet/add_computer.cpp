/*
 * Covers the making of an install link from form to result: it builds the two-step dialog, turns
 * the confirmed fields into a request, posts that from a job, and lays out the reply for copying.
 * The form and the request are tied together by the field keys and by the exact choice texts, so a
 * changed wording must be changed in install_link_request too. Building the dialogs involves no
 * network call; that happens in the job's run.
 */
#include "fleet/add_computer.h"

#include <array>

#include "base/json_fields.h"
#include "base/utf.h"
#include "pages/action_form.h"
#include "present/value_text.h"

namespace vv::fleet {
namespace {

using json = nlohmann::json;

// Returns a reference into the fields, valid as long as they are. The static empty string gives a
// missing key something that outlives the call; with duplicate keys the first one wins.
const std::string& answer(const std::vector<kit::DialogField>& fields, std::string_view key) {
  static const std::string none;
  for (const kit::DialogField& f : fields)
    if (f.key == key) return f.value;
  return none;
}

kit::DialogField copy_field(std::string key, std::string label, std::string value) {
  return pages::new_form_field(kit::FieldKind::Copy, {}, key, label, std::move(value));
}

struct InstallJob final : pages::Job {
  InstallJob(api::Client c, InstallLinkRequest r) : client(std::move(c)), request(std::move(r)) {}
  // Good for one run, because the client is given up before the result is returned.
  api::ApiResult run() override {
    api::ApiResult result = create_install_link_job(client, request);
    client.reset();
    return result;
  }
  api::Client client;
  InstallLinkRequest request;
};

}  // namespace

kit::Dialog add_computer_dialog(std::span<const json> customers) {
  // The empty value stands for no customer and matches the field's initial value, so the form
  // starts without one.
  kit::ChoiceOptions people{{"", "(brez)"}};
  const kit::ChoiceOptions listed = pages::parse_pick_options(customers, "name");
  people.insert(people.end(), listed.begin(), listed.end());
  static constexpr std::array<std::string_view, 4> validity = {"1 dan", "3 dni", "7 dni", "30 dni"};
  static constexpr std::array<std::string_view, 3> uses = {"1 računalnik", "do 5 računalnikov", "do 25 računalnikov"};
  // The steps below refer to these fields by position: step 0 shows "c" and "l", step 1 shows "v"
  // and "u". Inserting or reordering a field means adjusting first_field and field_count.
  std::vector<kit::DialogField> fields{
      pages::new_form_field(kit::FieldKind::Choice, std::move(people), "c", "Stranka", ""),
      pages::new_form_field(kit::FieldKind::Text, {}, "l", "Oznaka, da povezavo pozneje prepoznate", "Namestitev"),
      pages::new_form_field(kit::FieldKind::Choice, pages::pick_options_from_strings(validity), "v", "Velja", "3 dni"),
      pages::new_form_field(kit::FieldKind::Choice, pages::pick_options_from_strings(uses), "u", "Za koliko računalnikov",
                     "1 računalnik"),
  };
  std::vector<kit::DialogStep> steps(2);
  steps[0].title = "Čigav je računalnik?";
  steps[0].text = "Računalnik se po namestitvi sam uvrsti k stranki. Brez stranke ga dodelite pozneje.";
  steps[0].first_field = 0;
  steps[0].field_count = 2;
  steps[1].title = "Kako dolgo naj povezava velja?";
  steps[1].text = "Po tem času ali po zadnji namestitvi povezava ne deluje več.";
  steps[1].first_field = 2;
  steps[1].field_count = 2;
  steps[1].final_label = "Ustvari povezavo";
  return kit::dialog_form_next("Dodaj računalnik", std::move(fields), std::move(steps));
}

InstallLinkRequest install_link_request(const std::vector<kit::DialogField>& fields) {
  InstallLinkRequest r;
  r.label = answer(fields, "l");
  const std::string& customer = answer(fields, "c");
  // An empty answer leaves customer_id unset, which install_link_body sends as null.
  if (!customer.empty()) r.customer_id = customer;
  const std::string& valid = answer(fields, "v");
  // Days become hours: 7 × 24 = 168 and 30 × 24 = 720. "3 dni" has no test of its own; it falls
  // through to 72, as does a missing or unknown text.
  r.valid_hours = valid == "1 dan" ? 24 : valid == "7 dni" ? 168 : valid == "30 dni" ? 720 : 72;
  const std::string& count = answer(fields, "u");
  // "1 računalnik" is likewise the fallback, so an unrecognised answer gives the smallest number
  // of uses.
  r.max_uses = count == "do 5 računalnikov" ? 5 : count == "do 25 računalnikov" ? 25 : 1;
  return r;
}

json install_link_body(const InstallLinkRequest& r) {
  // The customerId key is sent in every case, with null for no customer, instead of being left
  // out.
  return json{{"customerId", r.customer_id ? json(*r.customer_id) : json(nullptr)},
              {"label", r.label},
              {"maxUses", r.max_uses},
              {"validHours", r.valid_hours}};
}

api::ApiResult create_install_link_job(const api::Client& client, const InstallLinkRequest& request) {
  return api::request(client, "POST", "/api/enrollment-tokens", install_link_body(request));
}

// The answers are read now, so the job carries a finished request and does not depend on the
// dialog's fields staying alive.
pages::JobBox make_install_link_job(api::Client client, const std::vector<kit::DialogField>& fields) {
  return std::make_unique<InstallJob>(std::move(client), install_link_request(fields));
}

kit::Dialog enrollment_result_text(const json& reply) {
  std::string link = json_field_text(reply, "installUrl");
  // Without an install URL the first copy field shows the installer's file name instead.
  if (link.empty()) link = json_field_text(reply, "installerFileName");
  // A reply that is not an object, or has no token, gives a null token here, so the subscript is
  // used only on a key that exists.
  const json token = reply.is_object() && reply.contains("token") ? reply["token"] : json();
  // Sixteen characters, never a letter cut in half.
  const std::string stamp = json_field_text(token, "expiresAt");
  // The first 16 characters reach to the minutes: YYYY-MM-DDThh:mm:ssZ is cut to YYYY-MM-DDThh:mm,
  // and the loop below turns the T into a space.
  std::string expires(utf8_head_chars(stamp, 16));
  for (char& c : expires)
    if (c == 'T') c = ' ';
  // Kept as JSON because dump prints a number as plain digits, so 5 becomes "5" in the sentence
  // below.
  const json max_uses = token.is_object() && token.contains("maxUses") ? token["maxUses"] : json();
  kit::Dialog d = kit::dialog_message("Pošljite stranki to povezavo", "");
  d.fields = {
      copy_field("a",
                 "Stranka klikne povezavo, odpre preneseno datoteko in potrdi soglasje. Nič ne vpisuje – računalnik se "
                 "sam pojavi med napravami.",
                 std::move(link)),
      copy_field("b", "Če namešča splošni program s strani " + api::web_fallback_base + ", ji povejte to kodo:",
                 json_field_text(reply, "code")),
      copy_field("c", "Velja do " + expires + " za " + max_uses.dump() + " namestitev.", ""),
  };
  return d;
}

}  // namespace vv::fleet
