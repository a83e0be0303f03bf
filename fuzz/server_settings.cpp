// Server settings sections as the server sends them: the form they open as and
// the body a confirmed form is saved with; and the tickets' statistics tiles.
#include <fuzzer/FuzzedDataProvider.h>

#include "admin/server_settings.h"
#include "admin/ticket_rules.h"
#include "fuzz_input.h"

using namespace vv;

// The input is split into a short answer, one byte and a JSON reply. The reply is read for its
// tiles, then opened as a form and turned back into a body twice: first with its fields untouched,
// then with one field's value replaced by the answer.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  const std::string answer = in.ConsumeRandomLengthString(40);
  const std::size_t changed = in.ConsumeIntegral<std::uint8_t>();
  const nlohmann::json reply = nlohmann::json::parse(in.ConsumeRemainingBytesAsString(), nullptr, false);
  if (reply.is_discarded()) return 0;
  for (std::size_t i = 0; i < admin::ticket_stat_tiles.size(); ++i)
    fuzz::require(!admin::ticket_tile_value(reply, i).text.empty(), "a tile always shows a value");

  const kit::Dialog form = admin::server_settings_to_form("x", reply);
  const admin::SectionBody same = admin::server_settings_body(reply, form.fields, form.fields);
  fuzz::require(same.body && (!reply.is_object() || *same.body == reply), "an untouched form saves what it got");
  // Without fields the modulo below would divide by zero.
  if (form.fields.empty()) return 0;
  std::vector<kit::DialogField> answered = form.fields;
  // The byte wraps onto a field: with 3 fields, 200 picks index 2.
  answered[changed % answered.size()].value = answer;
  const admin::SectionBody edited = admin::server_settings_body(reply, form.fields, answered);
  // The two sides differ only when exactly one of body and error is present.
  fuzz::require(edited.body.has_value() != !edited.error.empty(), "a body or an error, never both");
  if (edited.body) fuzz::require(edited.body->size() == reply.size(), "an answer changes a value, never the keys");
  return 0;
}
