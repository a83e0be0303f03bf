// The path check's reply in one line: which parts of the way to the server
// fail, how many warn, or that it works.
#include "checks/script_findings.h"
#include "safe_change/safe_machine.h"

namespace vv::safe_change {

PathResult path_check_summary(const api::ApiResult& reply) {
  using checks::FindingLevel;
  if (!reply) return {FindingLevel::Napaka, "Pot ni preverjena: " + reply.error().message};
  std::string output;
  if (reply->is_object())
    if (auto it = reply->find("output"); it != reply->end() && it->is_string()) output = it->get<std::string>();
  const std::vector<checks::ScriptFinding> findings = checks::parse_script_output(output);
  // Counted apart from the titles: a failure without a title is still a failure.
  std::string failed;
  std::size_t failures = 0, warnings = 0;
  for (const checks::ScriptFinding& f : findings) {
    if (f.level == FindingLevel::Napaka) failed += (failures++ ? ", " : "") + f.title;
    if (f.level == FindingLevel::Opoz) ++warnings;
  }
  if (failures > 0) return {FindingLevel::Napaka, "NE DELUJE – " + failed};
  if (findings.empty()) return {FindingLevel::Napaka, "pregled ni vrnil ugotovitev"};
  if (warnings > 0)
    return {FindingLevel::Opoz, "deluje, " + std::to_string(warnings) + " opozoril (glejte zavihek Pregledi)"};
  return {FindingLevel::Ok, "deluje (DNS, TCP in TLS)"};
}

}  // namespace vv::safe_change
