/*
 * Turns the agent's replies into texts for display. A failed call takes the same path as an
 * answer: its message becomes the script output, or an "error" key that read_diagnostics looks for
 * first. No state is kept here, so whoever asks metrics_due must store the new sending time.
 */
#include "device/tab_texts.h"

#include "base/json_fields.h"
#include "present/value_text.h"

namespace vv::device {
namespace {

using json = nlohmann::json;

// A missing key reads like a stored null. The replace handler matters because the default one
// throws on invalid UTF-8.
std::string json_written(const json& object, std::string_view key) {
  const json* v = json_field(object, key);
  return v ? v->dump(-1, ' ', false, json::error_handler_t::replace) : std::string("null");
}

// UTF-8 continuation bytes have the form 10xxxxxx: 0x8D matches, the lead byte 0xC4 does not.
bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::string script_output_text(const api::ApiResult& reply) {
  if (!reply) return reply.error().message;
  const json& v = reply.value();
  std::string out = json_field_text(v, "output");
  out += "\n\n[izhodna koda " + json_written(v, "exitCode") + ", " + json_written(v, "durationMs") + " ms" +
         (json_field_flag(v, "timedOut") ? ", časovna omejitev" : "") + "]";
  return out;
}

json diagnostics_result_of(const api::ApiResult& reply) {
  if (reply) return reply.value();
  return json{{"error", reply.error().message}};
}

DiagnosticsView read_diagnostics(const json& result) {
  DiagnosticsView view;
  // An error text ends the reading, leaving summary and rows empty.
  if (const std::string* error = json_field_string(result, "error")) {
    view.error = *error;
    return view;
  }
  const json* data = json_field(result, "data");
  const json& r = data && data->is_object() ? *data : result;
  const std::string* service = json_field_string(r, "windowsUpdateService");
  view.summary = std::string(json_field_flag(r, "pendingReboot") ? "Čaka ponovni zagon." : "Ponovni zagon ni potreben.") +
                 "   ·   Storitev posodobitev: " + (service ? *service : std::string("—"));
  if (const json* checks = json_field_array(r, "checks"))
    for (const json& c : *checks)
      view.rows.push_back({json_field_flag(c, "passed"), json_field_text(c, "name"), json_field_text(c, "detail")});
  return view;
}

std::string percent_value_text(const json& latest, std::string_view key) {
  const std::optional<double> v = json_field_number(latest, key);
  return v ? present::whole_text(*v) + " %" : std::string("—");
}

std::string network_value_text(const json& latest) {
  return present::size_text(json_field_number(latest, "netRx").value_or(0)) + "/s";
}

std::string temperature_text(const json& latest) {
  const std::optional<double> t = json_field_number(latest, "tempC");
  return t ? "temperatura " + present::whole_text(*t) + " °C" : std::string("temperatura ni podprta");
}

bool metrics_due(const std::optional<std::chrono::steady_clock::time_point>& last,
                 std::chrono::steady_clock::time_point now) {
  if (!last) return true;
  // A reading earlier than the last one is not due, and the subtraction below never goes negative.
  if (now < *last) return false;
  // The cast drops fractions: 100.9 seconds count as 100 and wait, 101.0 are due.
  return std::chrono::duration_cast<std::chrono::seconds>(now - *last) >= metrics_renewal;
}

std::string preview_time_text(const json& reply) {
  const std::string* taken = json_field_string(reply, "takenAt");
  if (!taken || taken->size() < 19) return {};
  // Both cut points must fall between characters, so the slice never splits one; the end of the
  // text counts as a boundary. "2024-05-06T07:08:09Z" gives "07:08:09".
  const auto at = [&](std::size_t i) { return i >= taken->size() || !is_continuation(static_cast<unsigned char>((*taken)[i])); };
  if (!at(11) || !at(19)) return {};
  return taken->substr(11, 8);
}

}  // namespace vv::device
