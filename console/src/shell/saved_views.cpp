/*
 * Names, checks, captures and edits the saved views held in the settings. A view is identified by
 * its folded name, so the check, saving, opening and removal all go through view_id. The with_
 * functions work on their own copy of the settings and return it; nothing is written to disk here.
 */
#include "shell/saved_views.h"

#include <algorithm>

#include "base/utf.h"
#include "pages/page_state.h"
#include "present/white_space.h"
#include "present/value_text.h"

namespace vv::shell {

// Names that fold to the same text share an id and so count as one view.
std::string view_id(std::string_view name) { return "custom:" + present::fold_for_search(name); }

std::optional<std::size_t> find_view(const settings::Settings& s, std::string_view id) {
  for (std::size_t i = 0; i < s.saved_workspaces.size(); ++i)
    if (view_id(s.saved_workspaces[i].name) == id) return i;
  return std::nullopt;
}

ViewNameCheck check_view_name(const settings::Settings& s, std::string_view typed) {
  ViewNameCheck c;
  c.trimmed = present::trim_white(typed);
  std::size_t chars = 0;
  // Counts characters by stepping over whole UTF-8 sequences, so "č" is one character although it
  // takes two bytes.
  for (std::size_t i = 0; i < c.trimmed.size(); i += utf8_char_len(c.trimmed, i)) ++chars;
  const bool folds_empty = present::fold_for_search(c.trimmed).empty();
  c.updates = !folds_empty && find_view(s, view_id(c.trimmed)).has_value();
  const bool full = s.saved_workspaces.size() >= max_saved_views;
  // With all places taken, a name that already exists can still be saved, because it replaces a
  // view instead of adding one.
  c.can_save = !folds_empty && chars <= max_view_name_chars && (c.updates || !full);
  if (chars > max_view_name_chars) c.note = "Ime ima lahko največ 32 znakov.";
  else if (s.saved_workspaces.size() == max_saved_views)
    c.note = "Shranjenih je 6 pogledov. Izberi obstoječe ime za posodobitev.";
  else c.note = "Pogledi se shranijo v tem računalniku.";
  return c;
}

ViewLayout capture_view_layout(std::string start, std::vector<std::string> folded,
                               const pages::PageState* device_page) {
  ViewLayout layout{std::move(start), std::move(folded), std::nullopt, ""};
  // Without an open device, both device and tab stay empty; a tab number beyond the captions
  // leaves just the tab empty.
  if (!device_page || !device_page->device_id) return layout;
  layout.device = settings::SavedDevice{*device_page->device_id, device_page->device_title};
  if (device_page->device_tab < device::device_tab_captions.size())
    layout.tab = std::string(device::device_tab_captions[device_page->device_tab]);
  return layout;
}

std::optional<std::size_t> view_tab_position(std::string_view tab) { return device::device_tab_index(tab); }

// Does not check the name or the limit itself; check_view_name answers that beforehand.
settings::Settings with_view_saved(settings::Settings s, std::string_view trimmed_name, const ViewLayout& layout) {
  settings::SavedWorkspace view{std::string(trimmed_name), layout.start, layout.device, layout.device ? layout.tab : "",
                                layout.folded};
  const std::string id = view_id(trimmed_name);
  // An existing view is replaced in place and keeps its position; a new one goes to the end.
  if (const std::optional<std::size_t> at = find_view(s, id)) s.saved_workspaces[*at] = view;
  else s.saved_workspaces.push_back(view);
  s.workspace = id;
  s.folded = view.folded;
  return s;
}

// Sets only the current view and the folded groups; the view's start page, device and tab are left
// to the caller. An index out of range changes nothing.
settings::Settings with_view_opened(settings::Settings s, std::size_t index) {
  if (index >= s.saved_workspaces.size()) return s;
  s.workspace = view_id(s.saved_workspaces[index].name);
  s.folded = s.saved_workspaces[index].folded;
  return s;
}

settings::Settings with_view_removed(settings::Settings s, std::size_t index,
                                     const std::vector<std::string>& folded_now) {
  if (index >= s.saved_workspaces.size()) return s;
  // The id is taken before erasing, as the index no longer points to this view afterwards. Every
  // view with the same id goes.
  const std::string id = view_id(s.saved_workspaces[index].name);
  std::erase_if(s.saved_workspaces, [&](const settings::SavedWorkspace& v) { return view_id(v.name) == id; });
  if (s.workspace == id) s.workspace.reset();
  // The folding on screen is kept, whichever view was removed.
  s.folded = folded_now;
  return s;
}

std::string view_save_failed_text(std::string_view error) {
  return "Pogleda ni mogoče shraniti: " + std::string(error);
}

}  // namespace vv::shell
