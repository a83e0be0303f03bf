#pragma once
// The buttons of the overview's cards: which actions, in which order, under
// which widget id and in which style. The tab only places and draws them.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "device/action_records.h"

namespace vv::device {

struct OverviewButton {
  const ActionDescriptor* action;
  std::string id;  // widget id text
  bool danger;     // drawn in the danger style
};

// "Oddaljeno namizje": the printer's button, then "dev.rm.1" and "dev.rm.2".
std::vector<OverviewButton> remote_card_buttons();
// "Napajanje in seja": the six power and session buttons, every one in the
// normal style (the confirmation marks the destructive ones).
std::vector<OverviewButton> power_card_buttons();
// "Agent": update, disable or enable as the device stands, revoke, remove, and
// the console's install on a technician's workstation.
std::vector<OverviewButton> agent_card_buttons(const nlohmann::json& record);

}  // namespace vv::device
