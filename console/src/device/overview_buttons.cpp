/*
 * Picks action groups by index and wraps their entries as buttons for three cards. The buttons
 * point into the constant tables and copy nothing from them, while ids come from position or
 * label. Only the agent card depends on the device record.
 */
#include "device/overview_buttons.h"

#include "base/json_fields.h"
#include "device/overview_actions.h"
#include "device/record_texts.h"

namespace vv::device {
namespace {

// Keeps the address of the action, so it must be given a table entry, not a temporary.
OverviewButton marked(const ActionDescriptor& a, std::string id) { return {&a, std::move(id), a.flags.destructive}; }

}  // namespace

std::vector<OverviewButton> remote_card_buttons() {
  const auto& remote = overview_actions[1];  // printer, password, disconnect
  std::vector<OverviewButton> out{marked(remote[0], "dev.printer")};
  for (std::size_t i = 1; i < remote.size(); ++i) out.push_back(marked(remote[i], "dev.rm." + std::to_string(i)));
  return out;
}

std::vector<OverviewButton> power_card_buttons() {
  std::vector<OverviewButton> out;
  for (const ActionDescriptor& a : overview_actions[2]) out.push_back({&a, "dev.pw." + std::string(a.label), false});
  return out;
}

std::vector<OverviewButton> agent_card_buttons(const nlohmann::json& record) {
  // For a disabled device the "/disable" entry is skipped, since false differs from true, and
  // "/enable" stays; for an enabled one it is the reverse.
  const bool disabled = json_field_flag(record_summary(record), "isDisabled");
  std::vector<OverviewButton> out;
  for (const ActionDescriptor& a : overview_actions[3]) {
    // The two records of "Onemogoči / omogoči": the one that turns the device's state round.
    if (a.label == "Onemogoči / omogoči" && a.path.ends_with("/enable") != disabled) continue;
    out.push_back(marked(a, "dev.ag." + std::string(a.label)));
  }
  for (const ActionDescriptor& a : overview_actions[4]) out.push_back(marked(a, "dev.ag." + std::string(a.label)));
  if (is_technician_workstation(record))
    for (const ActionDescriptor& a : overview_actions[0]) out.push_back(marked(a, "dev.ag." + std::string(a.label)));
  return out;
}

}  // namespace vv::device
