// Realtime events and dashboard summaries as the server sends them: hub
// messages whose events are read for the main window, and the same values
// read as a dashboard summary with its inbox rows.
#include "base/utf.h"
#include "fuzz_input.h"
#include "fleet/dashboard_model.h"
#include "shell/hub_records.h"
#include "shell/realtime_events.h"
#include "present/time_text.h"

using namespace vv;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const shell::HubMessage message = shell::parse_hub_message(fuzz::as_text(data, size));
  std::vector<nlohmann::json> rows;
  for (const auto& event : message.events) {
    const shell::RealtimeEvent e = shell::read_realtime_event(event, "u-1");
    fuzz::require(is_valid_utf8(e.label) && is_valid_utf8(e.requester), "event texts are UTF-8");
    if (e.kind == shell::EventKind::Registered) fuzz::require(!e.label.empty(), "a new computer has a label");
    (void)shell::metrics_for_device(e, std::string("dev-1"));
    const fleet::DashboardHeadline head = fleet::dashboard_headline(event);
    fuzz::require(!head.title.empty() && is_valid_utf8(head.line), "a headline with a UTF-8 line");
    (void)fleet::session_duration_text(event);
    (void)fleet::health_score_text(event);
    rows.push_back(event.is_object() && event.contains("payload") ? event["payload"] : event);
  }
  const auto triage = fleet::triage_rows(rows, rows, rows, 1'800'000'000);
  for (std::size_t i = 1; i < triage.size(); ++i)
    fuzz::require(triage[i - 1].level >= triage[i].level, "the inbox is sorted by level");
  for (const auto& row : triage) fuzz::require(!row.device_id.empty(), "an inbox row names its device");
  return 0;
}
