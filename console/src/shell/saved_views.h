#pragma once
// Saved views ("Moji pogledi"): their identifiers, the limits of the panel and
// the change one outcome of the panel makes to a copy of the settings. Pure.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "settings/settings.h"

namespace vv::pages {
struct PageState;
}

namespace vv::shell {

inline constexpr std::size_t max_saved_views = 6;
inline constexpr std::size_t max_view_name_chars = 32;

// "custom:" and the folded name.
std::string view_id(std::string_view name);
// The position of the view with that identifier.
std::optional<std::size_t> find_view(const settings::Settings& s, std::string_view id);

// What the name field allows now.
struct ViewNameCheck {
  std::string trimmed;
  bool updates = false;     // a view of this identifier exists: "Posodobi"
  bool can_save = false;
  std::string note;         // the note line under the field
};
ViewNameCheck check_view_name(const settings::Settings& s, std::string_view typed);

// The layout a save records.
struct ViewLayout {
  std::string start;                  // the current sidebar label
  std::vector<std::string> folded;    // folded sections now
  std::optional<settings::SavedDevice> device;  // the device page shown
  std::string tab;                    // its tab title, empty without a device page
};

// What a save records now: the sidebar label, a copy of the folded sections
// and, while a device page shows a device, that device and its tab title
// (empty when the tab is none of the device tabs).
ViewLayout capture_view_layout(std::string start, std::vector<std::string> folded,
                               const pages::PageState* device_page);
// The device tab a view asks for, by title; none leaves the device page's own choice.
std::optional<std::size_t> view_tab_position(std::string_view tab);

// A copy of the settings with the outcome applied.
settings::Settings with_view_saved(settings::Settings s, std::string_view trimmed_name, const ViewLayout& layout);
settings::Settings with_view_opened(settings::Settings s, std::size_t index);
settings::Settings with_view_removed(settings::Settings s, std::size_t index,
                                     const std::vector<std::string>& folded_now);

// The toast of a settings file that could not be written.
std::string view_save_failed_text(std::string_view error);

}  // namespace vv::shell
