/*
 * Builds the closing dialog of a created API key from the server's reply: a summary line, a note
 * on whether the secret already reached the clipboard, and the secret itself in a copy field. The
 * caller writes the clipboard first and passes the result in, since the note depends on it.
 */
#include "pages/api_key_result.h"

#include "base/json_fields.h"
#include "pages/action_form.h"
#include "present/value_text.h"

namespace vv::pages {

using json = nlohmann::json;

kit::Dialog show_api_key_result(const json& reply, bool copied) {
  const json* key_field = json_field(reply, "key");
  const json key = key_field ? *key_field : json();
  const std::string* name_field = json_field_string(key, "name");
  const std::string name = name_field ? *name_field : "API ključ";
  const json* permissions = json_field_array(key, "permissions");
  const std::size_t count = permissions ? permissions->size() : 0;
  const json* expires_field = json_field(key, "expiresAt");
  const json expires = expires_field ? *expires_field : json();
  // An expiry without display text, and not a missing field as such, is what reads as a key that
  // does not expire.
  const std::string shown = present::display_text(expires);
  const std::string validity = shown.empty() ? "nikoli ne poteče" : "velja do " + shown;
  const std::string note =
      copied ? "Skrivnost je že v odložišču: prilepite jo s Ctrl+V (npr. v »ZoDave.cmd key«)."
             : "Skrivnosti ni bilo mogoče kopirati samodejno: kliknite »Kopiraj«.";
  kit::Dialog d = kit::dialog_message(
      "API ključ je ustvarjen", "Ključ »" + name + "« · " + std::to_string(count) + " dovoljenj · " + validity + "\n\n" +
                                    note + "\nSkrivnost se pokaže samo zdaj. Če jo izgubite, ključ prekličite in "
                                           "ustvarite novega.");
  d.confirm_label = "Zapri";
  // The one place the secret enters the dialog; the message above must stay without it.
  d.fields = {new_form_field(kit::FieldKind::Copy, {}, "secret", "Skrivnost ključa", json_field_text(reply, "secret"))};
  return d;
}

}  // namespace vv::pages
