/*
 * Builds the session window's Computer menu and carries out its commands. run_computer_command
 * sends locking and Ctrl+Alt+Del at once and starts sign-ins on a session thread, but for the four
 * disruptive commands it only fills the dialog slot. After the user agrees,
 * confirm_computer_command finds the same row of the confirmations table by its purpose and sends
 * the action. Command, wording, purpose and action therefore have to stay together in one row.
 */
#include "remote/computer_menu.h"

#include <mutex>

#include "kit/toasts.h"
#include "log/log.h"
#include "remote/session_registry.h"

namespace vv::remote {
namespace {

// Ids must stay outside 700 to 719, which run_computer_command reads as accounts, and must not be
// 0, which the separators use.
enum Command : std::uint32_t {
  ctrl_alt_del_command = 20, lock_command = 21, log_off_command = 22, sleep_command = 23, restart_command = 24,
  shut_down_command = 25, saved_password_command = 26
};

// The command finds a row before the dialog and the purpose finds it afterwards. Both searches
// stop at the first match, so each value must be unique in the table.
struct Confirmation {
  std::uint32_t command;
  const char* title;  // also the confirm label
  const char* text;
  std::uint8_t purpose;
  const char* notice;
  std::uint16_t notice_ms;
  // 0 leaves the session's reconnect kind as it is, as for sleep and shut down.
  session::ActionCode action;
  std::uint8_t reconnect_kind;
};

constexpr Confirmation confirmations[] = {
    {log_off_command, "Odjava uporabnika", "Res odjavim uporabnika? Neshranjeno delo se lahko izgubi.", 10,
     "Odjavljam uporabnika … Seja se bo čez nekaj sekund sama znova odprla na prijavnem zaslonu.", 8000,
     session::ActionCode::LogOff, static_cast<std::uint8_t>(ReconnectKind::LogOff)},
    {sleep_command, "Spanje", "Računalnik bo prešel v spanje. Nadaljujem?", 11, "Računalnik gre v spanje …", 6000,
     session::ActionCode::Sleep, 0},
    {restart_command, "Ponovni zagon", "Računalnik se bo znova zagnal. Ko bo spet na zvezi, se seja odpre sama.", 12,
     "Ponovni zagon … Seja se bo sama znova odprla, ko bo računalnik spet na zvezi.", 8000,
     session::ActionCode::Restart, static_cast<std::uint8_t>(ReconnectKind::Restart)},
    {shut_down_command, "Izklop", "Računalnik se bo izklopil. Nadaljujem?", 13, "Računalnik se izklaplja …", 6000,
     session::ActionCode::ShutDown, 0},
};

// Returns a copy, so callers can index the list after the lock is released.
std::vector<std::string> accounts_of(SessionShared& s) {
  std::lock_guard lock(s.accounts.lock);
  return s.accounts.value;
}

void start_windows_sign_in(kit::Ui& ui, const ComputerCommandInput& in, std::optional<std::string> account) {
  kit::toast(ui, kit::ToastKind::Info, "Prijava v Windows …");
  // A session thread: the end of a sign-in waits for its requests.
  if (!start_session_thread("remote-signin", [c = in.start.client, id = in.start.device_id, account = std::move(account),
                                              s = in.session] { windows_password_thread(c, id, account, s); }))
    show_notice_for(*in.session, thread_start_error().message, 6500);
}

}  // namespace

std::vector<kit::MenuItem> computer_menu_items(const std::vector<std::string>& accounts) {
  std::vector<kit::MenuItem> items;
  // With no choice to make, one item without an account name is enough. From two accounts on, the
  // position is coded in the id: the third account gets 702.
  if (accounts.size() < 2) {
    items.push_back({"Prijavi se v Windows (shranjeno geslo)", saved_password_command, false});
  } else {
    for (std::size_t i = 0; i < accounts.size() && i < max_account_items; ++i)
      items.push_back({"Prijavi se v Windows kot " + accounts[i],
                       first_account_command + static_cast<std::uint32_t>(i), false});
  }
  items.push_back({"Ctrl+Alt+Del", ctrl_alt_del_command, false});
  items.push_back({"", 0, false});
  items.push_back({"Zakleni računalnik", lock_command, false});
  items.push_back({"Odjava uporabnika", log_off_command, false});
  items.push_back({"", 0, false});
  items.push_back({"Spanje", sleep_command, false});
  items.push_back({"Ponovni zagon", restart_command, false});
  items.push_back({"Izklop", shut_down_command, false});
  return items;
}

bool run_computer_command(std::uint32_t command, kit::Ui& ui, const ComputerCommandInput& in,
                          std::optional<PendingDialog>& dialog) {
  SessionShared& s = *in.session;
  if (command == ctrl_alt_del_command) {
    send_action(s, session::ActionCode::CtrlAltDel, 0);
    kit::toast(ui, kit::ToastKind::Info, "Ctrl+Alt+Del je poslan.");
    return true;
  }
  if (command == lock_command) {
    send_action(s, session::ActionCode::LockComputer, 0);
    kit::toast(ui, kit::ToastKind::Success, "Računalnik se zaklepa.");
    return true;
  }
  if (command == saved_password_command) {
    start_windows_sign_in(ui, in, std::nullopt);
    return true;
  }
  // Accepts 700 to 719; 703 becomes index 3 of the current list.
  if (command >= first_account_command && command < first_account_command + max_account_items) {
    // The list may have changed since the menu was built: no user then.
    const std::vector<std::string> accounts = accounts_of(s);
    const std::size_t index = command - first_account_command;
    start_windows_sign_in(ui, in, index < accounts.size() ? std::optional(accounts[index]) : std::nullopt);
    return true;
  }
  for (const Confirmation& c : confirmations) {
    if (c.command != command) continue;
    // Opening a dialog replaces a pending one.
    dialog = PendingDialog{kit::dialog_confirm(c.title, c.text, c.title, true), c.purpose};
    return true;
  }
  // Lets the caller try the command elsewhere.
  return false;
}

// A purpose not found in the table does nothing.
void confirm_computer_command(SessionShared& s, std::uint8_t purpose) {
  for (const Confirmation& c : confirmations) {
    if (c.purpose != purpose) continue;
    // Stored before the action goes out, since the computer may drop the connection soon after
    // receiving it and the window needs the kind by then.
    if (c.reconnect_kind != 0) s.reconnect_kind.store(c.reconnect_kind);
    show_notice_for(s, c.notice, c.notice_ms);
    send_action(s, c.action, 0);
    return;
  }
}

}  // namespace vv::remote
