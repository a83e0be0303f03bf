// The server settings sections, their captions, their form and their body.
#include "admin/server_settings.h"

#include <charconv>
#include <cmath>

#include "base/utf.h"
#include "pages/action_form.h"
#include "present/value_text.h"

namespace vv::admin {

using json = nlohmann::json;

// The order matters: the first ordinary_settings_sections entries form the ordinary group, so
// moving an entry across that border moves it to the other group.
const std::array<ServerSettingsSection, 9> server_settings_sections{{
    {"wake", "Prebujanje (Wake-on-LAN)", "Oddajanje v lokalnem omrežju, prebujanje prek drugih naprav, čas za zagon."},
    {"session", "Pravila sej", "Najdaljša seja, razlogi, obvestila strankam, prenos datotek."},
    {"notifications", "Obvestila", "Opozorila za nedosegljive naprave, varnostne kopije in zdravje."},
    {"notificationmail", "Kritična obvestila po e-pošti",
     "E-poštna kopija vsakega kritičnega obvestila in vsake prošnje stranke za pomoč, največ 5 naslovov."},
    {"general", "Podjetje in videz", "Ime podjetja, kontakti za podporo, barva, javni naslov strežnika."},
    {"security", "Varnost", "Gesla, zaklepanje, trajanje prijave, obvezna dvostopenjska prijava, spletni kavlji."},
    {"device", "Pravila naprav",
     "Pogostost javljanja in meritev, zamik pred »nedosegljivo«, hramba, dovoljene mape, omejitev prenosa."},
    {"ldap", "LDAP / Active Directory", "Prijava z imeniškim računom in skupine → vloge."},
    {"oidc", "Enotna prijava (OIDC)", "Entra ID, Google, Keycloak … s preslikavo vlog."},
}};

// The lookup is not told the section, so one caption serves a key wherever it occurs, as with
// "Enabled" or "DefaultRole". The count in the type must follow the entries: too many do not
// compile, too few leave empty pairs at the end.
const std::array<std::pair<std::string_view, std::string_view>, 55> server_setting_captions{{
    {"CompanyName", "Ime podjetja"},
    {"SupportEmail", "E-pošta za podporo"},
    {"SupportPhone", "Telefon za podporo"},
    {"AccentColor", "Barva poudarka"},
    {"LogoUrl", "Naslov logotipa"},
    {"PublicServerUrl", "Javni naslov strežnika"},
    {"MaxSessionMinutes", "Najdaljša seja (min)"},
    {"IdleTimeoutMinutes", "Čas nedejavnosti (min)"},
    {"RequireReasonForConnect", "Zahtevaj razlog za povezavo"},
    {"AllowFileTransfer", "Dovoli prenos datotek"},
    {"HeartbeatSeconds", "Javljanje (s)"},
    {"MetricsSeconds", "Meritve (s)"},
    {"OfflineGraceSeconds", "Zamik pred »nedosegljivo« (s)"},
    {"StaleAfterDays", "Neaktivna po (dni)"},
    {"MetricsRetentionDays", "Hramba meritev (dni)"},
    {"MetricsStoreEveryMinutes", "Shranjevanje meritev (min)"},
    {"AutoUpdateAgents", "Samodejna posodobitev programa"},
    {"AllowedFileRoots", "Dovoljene mape"},
    {"MaxTransferBytes", "Največja velikost prenosa (B)"},
    {"PasswordMinLength", "Najmanjša dolžina gesla"},
    {"RequireMfaForAdmins", "Obvezna dvostopenjska prijava za skrbnike"},
    {"LockoutThreshold", "Zaklepanje po neuspelih poskusih"},
    {"LockoutMinutes", "Čas zaklepanja (min)"},
    {"AccessTokenMinutes", "Trajanje dostopa (min)"},
    {"RefreshTokenDays", "Trajanje prijave (dni)"},
    {"AllowPrivateWebhookTargets", "Dovoli zasebne naslove za webhooke"},
    {"Enabled", "Vklopljeno"},
    {"Host", "Strežnik"},
    {"Port", "Vrata"},
    {"UseSsl", "Uporabi SSL"},
    {"BindDn", "Vezavni DN"},
    {"BindPassword", "Vezavno geslo"},
    {"SearchBase", "Iskalna osnova"},
    {"UserFilter", "Filter uporabnikov"},
    {"GroupAttribute", "Atribut skupin"},
    {"GroupRoleMap", "Preslikava skupin v vloge"},
    {"DefaultRole", "Privzeta vloga"},
    {"Authority", "Ponudnik (authority)"},
    {"ClientId", "ID aplikacije"},
    {"ClientSecret", "Skrivnost aplikacije"},
    {"Scopes", "Obsegi (scopes)"},
    {"RoleClaim", "Zahtevek za vloge"},
    {"RoleMap", "Preslikava vlog"},
    {"DisplayName", "Ime za gumb"},
    {"LocalNetworkEnabled", "Oddajanje v lokalnem omrežju"},
    {"LocalBroadcastAddress", "Naslov za oddajanje"},
    {"LocalSubnetCidr", "Podomrežje (CIDR)"},
    {"PeerRelayEnabled", "Prebujanje prek drugih naprav"},
    {"BootTimeoutSeconds", "Čas za zagon (s)"},
    {"NotifyDeviceOffline", "Obvesti ob nedosegljivi napravi"},
    {"OfflineAlertAfterMinutes", "Opozori po (min)"},
    {"NotifyBackupFailure", "Obvesti ob neuspeli varnostni kopiji"},
    {"NotifyHealthCritical", "Obvesti ob kritičnem stanju"},
    {"NotifyUpdateAvailable", "Obvesti ob novi posodobitvi"},
    {"Addresses", "Naslovi za e-pošto, največ 5"},
}};

// The first match wins. Without a match the result is a view of the argument itself, so it must be
// copied before the key goes away, as server_settings_to_form does.
std::string_view server_setting_caption(std::string_view key) {
  for (const auto& [k, caption] : server_setting_captions)
    if (equal_ascii_case(k, key)) return caption;
  return key;
}

// A plain substring test, so it catches "BindPassword" and "ClientSecret" but also
// "PasswordMinLength". The form therefore asks it only after booleans and numbers have been dealt
// with.
bool is_secret_setting(std::string_view key) {
  const std::string lower = ascii_lower(key);
  return lower.find("password") != std::string::npos || lower.find("secret") != std::string::npos;
}

// The type of the stored value picks the field, and the order of the tests matters: the secret
// test comes last, so a numeric "PasswordMinLength" stays a visible number. A section that is no
// object gives a form without fields.
kit::Dialog server_settings_to_form(std::string_view title, const json& section) {
  std::vector<kit::DialogField> fields;
  if (section.is_object()) {
    for (auto it = section.begin(); it != section.end(); ++it) {
      // Not offered for editing, yet not lost on saving: server_settings_body starts from the
      // whole stored object, which still has it.
      if (equal_ascii_case(it.key(), "NotifyCustomerOnConnect")) continue;
      const json& v = it.value();
      kit::DialogField f;
      f.key = it.key();
      f.label = std::string(server_setting_caption(it.key()));
      if (v.is_boolean()) {
        f.kind = kit::FieldKind::YesNo;
        f.value = v.get<bool>() ? "1" : "0";
      } else if (v.is_number()) {
        f.kind = kit::FieldKind::Number;
        f.value = v.dump();
      } else if (v.is_array()) {
        // ["a", "b"] becomes "a, b". The separator depends on the text so far, so empty elements
        // at the front add none.
        for (const json& e : v) {
          if (!f.value.empty()) f.value += ", ";
          f.value += present::value_text(e);
        }
      } else if (is_secret_setting(it.key())) {
        // The value stays empty, so the stored secret is never put on screen. Left empty, the
        // answer equals what was shown and the body keeps the stored secret.
        f.kind = kit::FieldKind::Password;
      } else {
        f.value = present::value_text(v);
      }
      fields.push_back(std::move(f));
    }
  }
  return kit::dialog_form(std::string(title), std::move(fields));
}

namespace {

// Reads the whole text as one finite number, or gives nothing. from_chars ignores the system's
// locale, so the decimal sign is a point: " +2.5 " gives 2.5, while "2,5" stops at the comma and
// is refused.
std::optional<double> parse_decimal(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  // from_chars accepts a minus sign but no leading plus.
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  double out = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), out);
  // from_chars also reads "inf" and "nan", which JSON numbers cannot express; the isfinite test
  // refuses them.
  if (text.empty() || ec != std::errc() || end != text.data() + text.size() || !std::isfinite(out)) return std::nullopt;
  return out;
}

}  // namespace

// Works in two passes: fractional settings are written into the body here, and the other changed
// answers are collected for the form merge. An error in either pass returns no body, so nothing
// half merged can be sent.
SectionBody server_settings_body(const json& section, const std::vector<kit::DialogField>& shown,
                                 const std::vector<kit::DialogField>& answered) {
  std::vector<kit::DialogField> changed;
  // A copy of the stored object, so members without a field in the form are sent back as they
  // came.
  json body = section.is_object() ? section : json::object();
  for (std::size_t i = 0; i < answered.size(); ++i) {
    const kit::DialogField& a = answered[i];
    // Answers are paired with the shown fields by position, and the key must agree too. A field
    // without such a partner counts as changed.
    if (i < shown.size() && shown[i].key == a.key && shown[i].value == a.value) continue;
    const auto it = body.find(a.key);
    // With 0.5 stored, the answer "0.75" is written as the number 0.75, and "abc" or an empty
    // answer ends in the error. Whole numbers do not pass here; they go on to the merge.
    if (it != body.end() && it->is_number_float()) {
      const std::optional<double> n = parse_decimal(a.value);
      if (!n) return {std::nullopt, "»" + (a.label.empty() ? a.key : a.label) + "« mora biti število."};
      *it = *n;
      // Already written, so it must not reach the merge as well.
      continue;
    }
    changed.push_back(a);
  }
  // Checked before merging, because the merge below returns a body and no error.
  if (std::optional<std::string> error = pages::merge_form_error(changed, body)) return {std::nullopt, std::move(*error)};
  // A whole-number setting left empty keeps its value; merge_form_into_record does the same.
  return {pages::merge_form_into_record(changed, body), {}};
}

}  // namespace vv::admin
