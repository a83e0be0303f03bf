#pragma once
// The installations page's decisions, apart from drawing and threads: what an
// action reply asks of the page, which request stays selected over a reload,
// when the list is read again, which sites the form shows, and the notice
// line. Pure.
#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace vv::windows_installations {

using Clock = std::chrono::steady_clock;

// A code box stays this long, whichever code it holds.
inline constexpr auto code_box_life = std::chrono::seconds(1800);
// With the hub down, or after a failed read, the list is read this often.
inline constexpr auto list_poll_gap = std::chrono::seconds(15);

// What a successful action reply asks of the page (a list reload always).
struct ReplyOutcome {
  std::string notice;
  std::optional<std::string> code;  // fills the code box with `caption`
  std::string caption;
  bool close_form = false;           // a pairing code: the form closes, the reference empties
  bool clear_plan_choice = false;    // a claim code
  std::optional<std::string> open_live;  // an approved request's id
};
ReplyOutcome action_reply_outcome(const nlohmann::json& reply);

// The selection after a list reload: the same "id" when the old selection lay
// in the old list and the new list holds it, else the first pending PXE request.
std::optional<std::size_t> carried_selection(const std::vector<nlohmann::json>& old_list,
                                             std::optional<std::size_t> old_selected,
                                             const nlohmann::json& new_list);

struct RefreshInput {
  bool running = false;  // a list worker is under way
  bool reload = false;
  std::optional<Clock::time_point> listed_at;
  bool hub_live = false;
  bool list_failed = false;
  Clock::time_point now;
};
bool list_read_due(const RefreshInput& in);

// The reference without its surrounding white space, when it has 1 to 120 characters.
std::optional<std::string> usable_reference(std::string_view reference);

// Indexes of the sites whose label (company · customer · name) holds the search, ignoring case.
std::vector<std::size_t> shown_sites(const std::vector<nlohmann::json>& sites, std::string_view search);
std::string site_label(const nlohmann::json& site);

struct NoticeInput {
  std::string_view notice;
  bool form_open = false;
  bool list_running = false;
  bool list_empty = true;
  bool can_manage = false;
};
std::string notice_line(const NoticeInput& in);

}  // namespace vv::windows_installations
