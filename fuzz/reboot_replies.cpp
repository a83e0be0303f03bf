// What the safe reboot reads from the agent: the workers' objects with their
// findings hand-over and service lists. The first byte picks the stage the
// reply arrives in; the rest is the reply's JSON text.
#include <string>

#include "base/json_text.h"
#include "device_tools/safe_reboot_model.h"
#include "fuzz_input.h"

using namespace vv;
using namespace vv::device_tools;

// Drives one RebootModel through its stages with a single parsed reply, after reading that reply's
// findings and service rows on their own. The same reply answers the pre-check and later the
// post-check; the first byte decides whether the model passes through Sending in between. Both
// ways must end in Done.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Without a first byte, data[0] could not be read and size - 1 would wrap round.
  if (size == 0) return 0;
  const auto reply = parse_json_or_none(fuzz::as_text(data + 1, size - 1));
  if (!reply) return 0;
  const Findings findings = findings_from_json(*reply);
  fuzz::require(findings_from_json(findings_to_json(findings)) == findings, "the hand-over round-trips");
  const auto rows = parse_service_rows(*reply);
  for (const ServiceRow& r : rows) fuzz::require(!r.name.empty(), "every row has a name");

  const RebootTime t0{std::chrono::hours(1)};
  RebootModel m;
  begin_precheck(m);
  (void)apply_reboot_reply(m, *reply, "d1", t0);
  fuzz::require(m.stage == RebootStage::Ready, "a pre-check object always gives Ready");
  // The stage is set by hand here. First byte 2 goes straight to PostCheck; 1 and 3 are odd and
  // give Sending, where 1 % 4 < 2 passes true at 9 s and 3 passes false.
  m.stage = data[0] % 2 ? RebootStage::Sending : RebootStage::PostCheck;
  if (m.stage == RebootStage::Sending) {
    (void)apply_reboot_reply(m, api::ApiResult(nlohmann::json(nullptr)), "d1", t0);
    (void)advance_waiting(m, "d1", t0 + std::chrono::seconds(9), data[0] % 4 < 2, false, false);
    (void)advance_waiting(m, "d1", t0 + std::chrono::seconds(200), true, false, false);
    (void)advance_waiting(m, "d1", t0 + std::chrono::seconds(300), std::nullopt, false, false);
    fuzz::require(m.stage == RebootStage::PostCheck, "back and 90 s later: the post-check");
  }
  (void)apply_reboot_reply(m, *reply, "d1", t0 + std::chrono::seconds(400));
  fuzz::require(m.stage == RebootStage::Done, "a post-check object always gives Done");
  // Has to come before front(), which needs at least one element.
  fuzz::require(!m.result_findings.empty(), "the proof says at least whether it restarted");
  const std::string& first = m.result_findings.front().title;
  fuzz::require(first == "Ponovni zagon" || first == "Računalnik se ni znova zagnal", "the restart first");
  (void)reboot_note_text("PC", "1. 1. 2026 00:00", m.result_findings);
  return 0;
}
