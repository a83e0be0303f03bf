#pragma once
// The session window's Computer menu: signing in to Windows with a saved
// password, Ctrl+Alt+Del, locking, and logging off, sleep, restart and shut
// down after a confirmation. A confirmed log-off or restart sets the session's
// reconnect kind, so the window closes when the computer goes away and the
// reconnection worker opens a new one.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/dialog.h"
#include "kit/table_layout.h"
#include "kit/ui.h"
#include "remote/session_open.h"
#include "remote/session_state.h"

namespace vv::remote {

// A confirmation waiting in the session window, with what it is for.
struct PendingDialog {
  kit::Dialog dialog;
  std::uint8_t purpose = 0;  // 10 log off, 11 sleep, 12 restart, 13 shut down
};

inline constexpr std::uint32_t first_account_command = 700;
inline constexpr std::size_t max_account_items = 20;

// The items for the device's Windows accounts as the menu lists them.
std::vector<kit::MenuItem> computer_menu_items(const std::vector<std::string>& accounts);

// What a command of this menu needs of the window.
struct ComputerCommandInput {
  const SessionStart& start;
  const Session& session;
};

// Carries out a command of this menu (a confirmation is only opened); false
// for a command that is not one of its.
bool run_computer_command(std::uint32_t command, kit::Ui& ui, const ComputerCommandInput& in,
                          std::optional<PendingDialog>& dialog);
// A confirmed dialog: its notice, the reconnect kind, then the action.
void confirm_computer_command(SessionShared& s, std::uint8_t purpose);

}  // namespace vv::remote
