#pragma once
// The settings page's account card: who is signed in, how, with which roles,
// whether two-step sign-in is on, and the buttons that change the account.
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kit/ui.h"

namespace vv::admin {

// "LDAP", "enotna prijava", "lokalni račun", another text as it is, or empty.
std::string account_source_caption(const nlohmann::json& user);
// Missing or non-text "authSource", or exactly "Local".
bool account_is_local(const nlohmann::json& user);
// The shown buttons' candidate indexes (0 name, 1 password, 2 two-step on, 3 two-step off).
std::vector<std::size_t> account_buttons(const nlohmann::json& user);
// "displayName" when not empty, else "username", else "?".
std::string account_shown_name(const nlohmann::json& user);

struct AccountCard {
  float bottom = 0;                   // the card's bottom edge
  std::optional<std::size_t> clicked;  // the candidate index of a clicked button
};
// The card at (left, top); `page_width` caps its width at 893.
AccountCard draw_account_card(kit::Ui& ui, const nlohmann::json& user, float left, float top, float page_width);

}  // namespace vv::admin
