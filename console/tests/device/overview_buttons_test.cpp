// The overview cards' buttons: order, widget ids and styles per card.
#include <gtest/gtest.h>

#include "device/overview_buttons.h"

namespace vv::device {
namespace {

using json = nlohmann::json;

// Holds its own copies of what a button shows, and the defaulted comparison lets whole cards be
// compared in one step, order included.
struct Shown {
  std::string label, id, path;
  bool danger;
  bool operator==(const Shown&) const = default;
};

// Flattens each button with the label and path of the action it points to; danger comes from the
// button, since the card decides the style.
std::vector<Shown> shown(const std::vector<OverviewButton>& buttons) {
  std::vector<Shown> out;
  for (const OverviewButton& b : buttons)
    out.push_back({std::string(b.action->label), b.id, std::string(b.action->path), b.danger});
  return out;
}

// The widget id is "dev.pw." followed by the label, so changing a label changes the id as well.
TEST(OverviewButtons, PowerCardKeepsEveryButtonInTheNormalStyle) {
  const std::vector<Shown> want{
      {"Varen ponovni zagon …", "dev.pw.Varen ponovni zagon …", "tool:reboot", false},
      {"Ponovni zagon", "dev.pw.Ponovni zagon", "/api/devices/{dev}/commands/power.reboot", false},
      {"Izklopi", "dev.pw.Izklopi", "/api/devices/{dev}/commands/power.shutdown", false},
      {"Spanje", "dev.pw.Spanje", "/api/devices/{dev}/commands/power.sleep", false},
      {"Zakleni", "dev.pw.Zakleni", "/api/devices/{dev}/commands/session.lock", false},
      {"Odjavi uporabnika", "dev.pw.Odjavi uporabnika", "/api/devices/{dev}/commands/session.logoff", false},
  };
  EXPECT_EQ(shown(power_card_buttons()), want);
  // The destructive ones are still marked for their confirmation.
  EXPECT_TRUE(power_card_buttons()[1].action->flags.destructive);
}

// The printer button has an id of its own, and the others are numbered by their place in the card
// counted from 0, hence 1 and 2.
TEST(OverviewButtons, RemoteCardMarksTheDisconnectAsDanger) {
  const std::vector<Shown> want{
      {"Preveri in popravi tiskalnik", "dev.printer", "/api/devices/{dev}/commands/printer.status", false},
      {"Pozabi Windows geslo", "dev.rm.1", "/api/devices/{dev}/commands/signin.password", false},
      {"Zapri oddaljeni zaslon", "dev.rm.2", "/api/devices/{dev}/commands/session.disconnect", true},
  };
  EXPECT_EQ(shown(remote_card_buttons()), want);
}

TEST(OverviewButtons, AgentCardFollowsTheDeviceStateAndTags) {
  // Wraps the summary the way a device reply holds it, so each case states only the fields that
  // matter.
  const auto card = [](const json& summary) { return shown(agent_card_buttons(json{{"summary", summary}})); };
  const Shown update{"Posodobi agenta", "dev.ag.Posodobi agenta", "/api/devices/{dev}/agent-update", false};
  const Shown disable{"Onemogoči / omogoči", "dev.ag.Onemogoči / omogoči", "/api/devices/{dev}/disable", false};
  // Differs from disable in the path alone. Label and id stay the same, so the widget keeps its
  // identity when the device's state changes.
  const Shown enable{"Onemogoči / omogoči", "dev.ag.Onemogoči / omogoči", "/api/devices/{dev}/enable", false};
  const Shown revoke{"Prekliči poverilnico", "dev.ag.Prekliči poverilnico", "/api/devices/{dev}/revoke", true};
  const Shown remove{"Odstrani", "dev.ag.Odstrani", "/api/devices/{dev}/uninstall", true};
  const Shown install{"Namesti konzolo …", "dev.ag.Namesti konzolo …", "/api/devices/{dev}/commands/console.install",
                      false};
  // Only a boolean true counts as disabled; the string "true" still offers disable. The install
  // button needs the technician-workstation tag inside an array, in any letter case, and a bare
  // string is not accepted. A null device gives the same card as an empty summary.
  EXPECT_EQ(card(json::object()), (std::vector<Shown>{update, disable, revoke, remove}));
  EXPECT_EQ(card({{"isDisabled", true}}), (std::vector<Shown>{update, enable, revoke, remove}));
  EXPECT_EQ(card({{"isDisabled", "true"}}), (std::vector<Shown>{update, disable, revoke, remove}));
  EXPECT_EQ(card({{"tags", {"x", "Technician-Workstation"}}}), (std::vector<Shown>{update, disable, revoke, remove, install}));
  EXPECT_EQ(card({{"tags", "technician-workstation"}}), (std::vector<Shown>{update, disable, revoke, remove}));
  EXPECT_EQ(shown(agent_card_buttons(json())), (std::vector<Shown>{update, disable, revoke, remove}));
}

}  // namespace
}  // namespace vv::device
