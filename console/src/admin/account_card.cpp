/*
 * Draws the account card from a user's JSON object and reports which of its buttons was clicked.
 * The small functions decide source, name and button set without drawing; draw_account_card lays
 * the buttons out first, because their rows set the panel's height, then paints panel, name, roles
 * and badge, and runs the buttons last. Missing or wrongly typed fields fall back to defaults
 * instead of throwing.
 */
#include "admin/account_card.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "gfx/renderer.h"
#include "gfx/text.h"
#include "kit/palette.h"
#include "kit/widget_draw.h"
#include "kit/widgets.h"
#include "present/device_state.h"
#include "pages/page_table.h"

namespace vv::admin {
namespace {

// Borrowed pointer into o, valid while o lives unchanged; null when o is no object or the key is
// absent or not a string.
const std::string* text_of(const nlohmann::json& o, const char* key) {
  if (!o.is_object()) return nullptr;
  const auto it = o.find(key);
  return it != o.end() && it->is_string() ? &it->get_ref<const std::string&>() : nullptr;
}

// Only a JSON true counts. The checks come first because get<bool> throws on another type and the
// const operator[] requires the key to exist.
bool mfa_on(const nlohmann::json& user) {
  return user.is_object() && user.contains("mfaEnabled") && user["mfaEnabled"].is_boolean() &&
         user["mfaEnabled"].get<bool>();
}

struct Candidate {
  std::string_view label;
  kit::ButtonStyle style;
};
// The position is the contract: account_buttons returns these indexes, the widget ids are built
// from them and the caller gets one back as the click. Reordering changes all three.
constexpr std::array<Candidate, 4> candidates{{{"Spremeni ime", kit::ButtonStyle::Normal},
                                               {"Spremeni geslo", kit::ButtonStyle::Normal},
                                               {"Vklopi dvostopenjsko preverjanje", kit::ButtonStyle::Primary},
                                               {"Izklopi dvostopenjsko preverjanje", kit::ButtonStyle::Normal}}};

const gfx::TextStyle button_text{13, 600, 0};

}  // namespace

// No source gives an empty caption; an unknown one is shown as it came.
std::string account_source_caption(const nlohmann::json& user) {
  const std::string* source = text_of(user, "authSource");
  if (!source) return {};
  if (*source == "Ldap") return "LDAP";
  if (*source == "Oidc") return "enotna prijava";
  if (*source == "Local") return "lokalni račun";
  return *source;
}

// A missing source counts as local, so such a user is still offered the switch-on button.
bool account_is_local(const nlohmann::json& user) {
  const std::string* source = text_of(user, "authSource");
  return !source || *source == "Local";
}

// A local user without two-step login gets 0, 1, 2; an LDAP user without it 0, 1; anyone with it
// on 0, 1, 3, whatever the source.
std::vector<std::size_t> account_buttons(const nlohmann::json& user) {
  std::vector<std::size_t> out{0, 1};
  if (account_is_local(user) && !mfa_on(user)) out.push_back(2);
  if (mfa_on(user)) out.push_back(3);
  return out;
}

// An empty displayName falls through to the username, but an empty username is returned as it is;
// "?" needs both to be unusable.
std::string account_shown_name(const nlohmann::json& user) {
  if (const std::string* name = text_of(user, "displayName"); name && !name->empty()) return *name;
  if (const std::string* name = text_of(user, "username")) return *name;
  return "?";
}

AccountCard draw_account_card(kit::Ui& ui, const nlohmann::json& user, float left, float top, float page_width) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& p = ui.palette;
  const float L = left, T = top, W = std::min(page_width, 893.0f);

  // The buttons first: the card grows by their rows.
  struct Placed {
    std::size_t index;
    gfx::Rect rect;
  };
  std::vector<Placed> placed;
  float bx = L + 20, by = T + 128;
  std::size_t rows = 1;
  for (const std::size_t i : account_buttons(user)) {
    const float w = gfx::measure_text_width(r, candidates[i].label, button_text) + 33;
    // Wraps only when the row already holds a button, so one wider than the card stays in its row
    // instead of leaving an empty one above. At the full width of 893 a button may reach L + 873.
    if (!placed.empty() && bx > L + 20 && bx + w > L + W - 20) {
      bx = L + 20;
      by += 44;
      ++rows;
    }
    placed.push_back({i, gfx::Rect{bx, by, w, 36}});
    bx += w + 8;
  }
  // One row gives 196, two 240, three 284, in step with the 44 added to by at each wrap.
  const float height = 196 + 44 * static_cast<float>(rows - 1);
  kit::panel(ui, gfx::Rect{L, T, W, height}, 14);

  const std::string name = account_shown_name(user);
  // The circle's centre is the middle of the 64 x 64 box that holds the initials.
  kit::fill_ellipse(r, L + 24 + 32, T + 24 + 32, 32, 32, kit::palette_slot(p, 11));
  gfx::draw_text(r, present::initials(name), gfx::Rect{L + 24, T + 24, 64, 64}, gfx::TextStyle{22, 600, 0}, 0xFFFFFFFF,
                 gfx::align_center);
  gfx::draw_text(r, name, gfx::Rect{L + 104, T + 22, W - 130, 28}, gfx::TextStyle{19, 600, 0}, p.text,
                 gfx::align_left);
  const std::string* username = text_of(user, "username");
  gfx::draw_text(r, (username ? *username : std::string()) + " · " + account_source_caption(user),
                 gfx::Rect{L + 104, T + 52, W - 130, 20}, gfx::TextStyle{13, 400, 0}, p.text_muted, gfx::align_left);

  const gfx::TextStyle chip_text{12, 600, 0};
  float cx = L + 104;
  // A user without roles passes a null value on, not a missing key.
  const nlohmann::json roles = user.is_object() && user.contains("roles") ? user["roles"] : nlohmann::json();
  std::size_t position = 0;
  while (const std::optional<std::string> caption = pages::next_role_caption(roles, position)) {
    const gfx::Rect chip{cx, T + 76, gfx::measure_text_width(r, *caption, chip_text) + 22, 24};
    gfx::fill_rounded_rect(r, chip, 12, kit::palette_slot(p, 14));
    gfx::draw_text(r, *caption, chip, chip_text, kit::palette_slot(p, 13), gfx::align_center);
    cx += chip.w + 8;
  }

  const bool on = mfa_on(user);
  const std::string_view badge_text = on ? "Dvostopenjska prijava vklopljena" : "Dvostopenjska prijava izklopljena";
  const gfx::TextStyle badge_style{12, 600, 0};
  // The 40 are 28 left of the text, where the dot sits, and 12 to its right.
  const float badge_w = gfx::measure_text_width(r, badge_text, badge_style) + 40;
  const gfx::Rect badge{L + W - badge_w - 24, T + 24, badge_w, 28};
  gfx::fill_rounded_rect(r, badge, 14, kit::palette_slot(p, 3));
  kit::fill_ellipse(r, badge.x + 16, badge.y + 14, 4.5f, 4.5f, kit::palette_slot(p, on ? 16 : 17));
  gfx::draw_text(r, badge_text, gfx::Rect{badge.x + 28, badge.y, badge_w - 28, 28}, badge_style, p.text,
                 gfx::align_left);

  AccountCard out{T + height, std::nullopt};
  // styled_button stands before the check of out.clicked, so every button still runs after a click
  // was found; swapped, the later ones would be skipped for that frame. The first click wins.
  for (const Placed& b : placed)
    if (kit::styled_button(ui, "acct." + std::to_string(b.index), b.rect, candidates[b.index].label,
                           candidates[b.index].style, button_text, true) &&
        !out.clicked)
      out.clicked = b.index;
  return out;
}

}  // namespace vv::admin
