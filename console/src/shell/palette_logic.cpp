/*
 * Decides what the palette lists and in which order, without drawing. Devices, actions and pages
 * each have a function that scans on from a caller's position and returns the next hit the user is
 * permitted to see; collect_palette_hits runs all three to the end, then sorts and cuts. They
 * share match_rank, which expects a query already folded and folds the titles itself. The
 * remaining functions move the selection and judge and describe a notes search.
 */
#include "shell/palette_logic.h"

#include <algorithm>
#include <array>

#include "base/json_fields.h"
#include "base/unicode_case.h"
#include "base/utf.h"
#include "records/user.h"
#include "pages/page_table.h"
#include "present/value_text.h"

namespace vv::shell {
namespace {

// Title, key, required permission and extra search text. The key also builds the row's widget id
// and selects the action in the palette, so it must be unique and change in both places.
constexpr PaletteAction action_table[] = {
    {"Dodaj računalnik", "install", "devices.enroll", "namestitev"},
    {"Hitro povezovanje z napravo", "quick", "devices.connect", "pomoč na daljavo"},
};

constexpr std::string_view devices_words[] = {"računalniki"};
constexpr std::string_view backup_words[] = {"backup", "obnova"};
constexpr std::string_view users_words[] = {"računi", "odobritve", "odjava sodelavca"};
constexpr std::string_view insights_words[] = {"storitve strank", "kakovost", "tveganje"};
// Labels are compared exactly with those of the sidebar table; an entry whose label differs adds
// no words to any page.
constexpr PalettePageWords page_words_table[] = {
    {"Naprave", devices_words},
    {"Varnostne kopije", backup_words},
    {"Uporabniki", users_words},
    {"Vpogledi", insights_words},
};

}  // namespace

const std::span<const PaletteAction> palette_actions = action_table;
const std::span<const PalettePageWords> palette_page_words = page_words_table;

// Lower is better: 0 for an equal title or an empty query, 1 for a title that starts with the
// query, 2 when each word occurs somewhere, none otherwise. For the folded title "pisarna 2", the
// query "pis" gives 1 and "2 pis" gives 2.
std::optional<int> match_rank(std::string_view folded_query, std::string_view title,
                              std::span<const std::string> extras) {
  if (folded_query.empty()) return 0;
  const std::string folded_title = present::fold_for_search(title);
  if (folded_title == folded_query) return 0;
  if (folded_title.starts_with(folded_query)) return 1;
  std::vector<std::string> folded_extras;
  folded_extras.reserve(extras.size());
  for (const std::string& e : extras) folded_extras.push_back(present::fold_for_search(e));
  // Words may match in different places, one in the title and another in an extra, and their order
  // is free. Two spaces in a row yield an empty word, which is skipped.
  std::size_t start = 0;
  while (start < folded_query.size()) {
    std::size_t end = folded_query.find(' ', start);
    if (end == std::string_view::npos) end = folded_query.size();
    const std::string_view word = folded_query.substr(start, end - start);
    start = end + 1;
    if (word.empty()) continue;
    if (folded_title.find(word) != std::string::npos) continue;
    if (std::none_of(folded_extras.begin(), folded_extras.end(),
                     [&](const std::string& e) { return e.find(word) != std::string::npos; }))
      return std::nullopt;
  }
  return 2;
}

// The position moves past a row before the row is checked, so a skipped row is not met again and
// the caller resumes right after the last hit.
std::optional<PaletteDeviceHit> next_palette_device_hit(const std::vector<nlohmann::json>& rows,
                                                        std::string_view folded_query, const nlohmann::json& user,
                                                        std::size_t& position) {
  const bool may_connect = records::has_permission(user, "devices.connect");
  while (position < rows.size()) {
    const nlohmann::json& row = rows[position++];
    if (!row.is_object()) continue;
    const auto id = row.find("id");
    const auto name = row.find("displayName");
    // Both fields are needed as strings later, the id to open the device and the name as its
    // title.
    if (id == row.end() || !id->is_string() || name == row.end() || !name->is_string()) continue;
    const std::array<std::string, 3> extras{id->get<std::string>(), json_field_text(row, "hostname"),
                                            json_field_text(row, "customerName")};
    const std::optional<int> rank = match_rank(folded_query, name->get_ref<const std::string&>(), extras);
    if (!rank) continue;
    bool online = false;
    // Online here means the user can connect now: permitted, not disabled, and in state Online or
    // Busy. It stays false without the permission, whatever the state.
    if (may_connect) {
      const auto disabled = row.find("isDisabled");
      const bool is_disabled = disabled != row.end() && disabled->is_boolean() && disabled->get<bool>();
      const std::string state = json_field_text(row, "state");
      online = !is_disabled && (state == "Online" || state == "Busy");
    }
    return PaletteDeviceHit{id->get<std::string>(), name->get<std::string>(), json_field_text(row, "customerName"), *rank,
                            online};
  }
  return std::nullopt;
}

// A hit carries its index in the sidebar table, since sorting and cutting the hits loses that
// order.
std::optional<PalettePageHit> next_palette_page_hit(std::string_view folded_query, const nlohmann::json& user,
                                                    bool ravik_offered, std::size_t& position) {
  while (position < pages::nav_table.size()) {
    const std::size_t at = position++;
    const pages::NavEntry& entry = pages::nav_table[at];
    // An entry with an empty permission is open to every user.
    if (!entry.permission.empty() && !records::has_permission(user, entry.permission)) continue;
    if (entry.label == "Ravik" && !ravik_offered) continue;
    std::vector<std::string> extras;
    for (const PalettePageWords& w : palette_page_words)
      if (w.label == entry.label) extras.assign(w.words.begin(), w.words.end());
    if (const std::optional<int> rank = match_rank(folded_query, entry.label, extras)) return PalettePageHit{at, *rank};
  }
  return std::nullopt;
}

// Returns a pointer into the static table, so it stays valid between frames. The rank is used only
// as a yes or no, and actions keep their table order.
const PaletteAction* next_permitted_palette_hit(std::string_view folded_query, const nlohmann::json& user,
                                                std::size_t& position) {
  while (position < palette_actions.size()) {
    const PaletteAction& a = palette_actions[position++];
    if (!records::has_permission(user, a.permission)) continue;
    const std::array<std::string, 1> extras{std::string(a.extra)};
    if (match_rank(folded_query, a.title, extras)) return &a;
  }
  return nullptr;
}

PaletteHits collect_palette_hits(const std::vector<nlohmann::json>& rows, std::string_view folded_query,
                                 const nlohmann::json& user, bool ravik_offered) {
  PaletteHits hits;
  std::size_t at = 0;
  while (std::optional<PaletteDeviceHit> hit = next_palette_device_hit(rows, folded_query, user, at))
    hits.devices.push_back(std::move(*hit));
  // The sort is stable, so devices of equal rank keep the order of the rows; with an empty query
  // all have rank 0 and nothing moves. Cutting must come after it, or a better match further down
  // would be lost.
  std::stable_sort(hits.devices.begin(), hits.devices.end(),
                   [](const PaletteDeviceHit& a, const PaletteDeviceHit& b) { return a.rank < b.rank; });
  if (hits.devices.size() > palette_device_limit) hits.devices.resize(palette_device_limit);
  at = 0;
  while (const PaletteAction* a = next_permitted_palette_hit(folded_query, user, at)) hits.actions.push_back(a);
  at = 0;
  while (std::optional<PalettePageHit> hit = next_palette_page_hit(folded_query, user, ravik_offered, at))
    hits.pages.push_back(*hit);
  std::stable_sort(hits.pages.begin(), hits.pages.end(),
                   [](const PalettePageHit& a, const PalettePageHit& b) { return a.rank < b.rank; });
  if (hits.pages.size() > palette_page_limit) hits.pages.resize(palette_page_limit);
  return hits;
}

// Wraps at both ends: with 5 hits, down from 4 gives 0 and up from 0 gives 4. The list may have
// shrunk since the last frame, so a selection of 7 with 3 hits and no key becomes 2. No hits give
// 0, which is then not a valid index.
std::size_t move_palette_selection(std::size_t selection, std::size_t hits, bool down, bool up) {
  if (hits > 0 && down) selection = (selection + 1) % hits;
  if (hits > 0 && up) selection = (hits + selection % hits - 1) % hits;
  return hits == 0 ? 0 : std::min(selection, hits - 1);
}

// Counts characters, not bytes: "čaj" takes 4 bytes but counts as 3 and is long enough.
bool notes_text_searchable(std::string_view trimmed) {
  std::size_t chars = 0;
  for (std::size_t i = 0; i < trimmed.size(); i += utf8_char_len(trimmed, i)) ++chars;
  return chars >= 3 && chars <= 100;
}

// A failure is reported first, as it also leaves no reply. A reply that is not an array reads like
// an empty one.
std::string notes_status_text(NotesState state, const std::optional<nlohmann::json>& reply, bool failed) {
  if (failed) return "Iskanje opomb ni uspelo. Poskusi znova.";
  if (!reply) return state == NotesState::Searching ? "Iščem po opombah …" : "Vpiši od 3 do 100 znakov.";
  if (!reply->is_array() || reply->empty()) return "Ni ujemajočih se opomb.";
  return "Odpri računalnik na zavihku Opombe.";
}

std::optional<std::string_view> nav_label(std::size_t position) {
  if (position >= pages::nav_table.size()) return std::nullopt;
  return pages::nav_table[position].label;
}

// Searches by title, so the position stays right when the tabs are reordered; none when the tab is
// absent.
std::optional<std::size_t> notes_tab_position(std::span<const std::string_view> titles) {
  for (std::size_t i = 0; i < titles.size(); ++i)
    if (titles[i] == "Opombe") return i;
  return std::nullopt;
}

}  // namespace vv::shell
