#pragma once
// The command palette's pure rules: the rank of a hit, the hits of the device
// list, the two quick actions and the sidebar pages for a folded query, the
// highlighted row, and the notes mode's limits and status texts.
#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vv::shell {

struct PaletteAction {
  std::string_view title;
  std::string_view key;
  std::string_view permission;
  std::string_view extra;
};
extern const std::span<const PaletteAction> palette_actions;

struct PalettePageWords {
  std::string_view label;
  std::span<const std::string_view> words;
};
extern const std::span<const PalettePageWords> palette_page_words;

// 0 the title equals the query, 1 it begins with it, 2 every word of the query
// is in the title or in one of the extras; none: no match. Empty query: 0.
std::optional<int> match_rank(std::string_view folded_query, std::string_view title,
                              std::span<const std::string> extras);

struct PaletteDeviceHit {
  std::string id;
  std::string display_name;
  std::string customer_name;
  int rank = 0;
  bool online = false;
};
struct PalettePageHit {
  std::size_t nav_position = 0;
  int rank = 0;
};

// Walkers in list order; `position` moves on from call to call.
std::optional<PaletteDeviceHit> next_palette_device_hit(const std::vector<nlohmann::json>& rows,
                                                        std::string_view folded_query, const nlohmann::json& user,
                                                        std::size_t& position);
std::optional<PalettePageHit> next_palette_page_hit(std::string_view folded_query, const nlohmann::json& user,
                                                    bool ravik_offered, std::size_t& position);
const PaletteAction* next_permitted_palette_hit(std::string_view folded_query, const nlohmann::json& user,
                                                std::size_t& position);

inline constexpr std::size_t palette_device_limit = 5;
inline constexpr std::size_t palette_page_limit = 5;

struct PaletteHits {
  std::vector<PaletteDeviceHit> devices;
  std::vector<const PaletteAction*> actions;
  std::vector<PalettePageHit> pages;
  std::size_t size() const { return devices.size() + actions.size() + pages.size(); }
};
// Devices and pages sorted by rank (stable) and cut to five each; actions in table order.
PaletteHits collect_palette_hits(const std::vector<nlohmann::json>& rows, std::string_view folded_query,
                                 const nlohmann::json& user, bool ravik_offered);

// Down and Up wrap around; the result is clamped to the hits there are.
std::size_t move_palette_selection(std::size_t selection, std::size_t hits, bool down, bool up);

// The notes search takes 3 to 100 characters once blanks at both ends are gone.
bool notes_text_searchable(std::string_view trimmed);

enum class NotesState { Off, Idle, Searching };
// The status line of the notes mode; `reply` is none, a value, or an error (`failed`).
std::string notes_status_text(NotesState state, const std::optional<nlohmann::json>& reply, bool failed);

// The label of a sidebar position; none past the table.
std::optional<std::string_view> nav_label(std::size_t position);

// The position of "Opombe" in the device page's tab titles.
std::optional<std::size_t> notes_tab_position(std::span<const std::string_view> titles);

}  // namespace vv::shell
