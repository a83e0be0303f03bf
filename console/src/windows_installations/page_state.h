#pragma once
// What the installations page keeps for the life of the main window: its
// tables, the replies under way, the request list, the form, the code box and
// the live screen. Touched only on the main window's thread.
#include <atomic>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "api/errors.h"
#include "base/worker.h"
#include "gfx/image.h"
#include "gfx/renderer.h"
#include "kit/dialog.h"
#include "kit/table_layout.h"
#include "png/png_reader.h"
#include "windows_installations/page_rules.h"
#include "windows_installations/screen_reply.h"

namespace vv::windows_installations {

struct CodeBox {
  std::string code;
  std::string caption;
  Clock::time_point shown_at;
};

// Shared by the live view and its request worker. The worker repeats a request
// whose answer changes nothing shown without waking the window; a 304 among
// them confirms the picture here. It stops once the view lets go of this, and
// hands its answer over quietly when the view has not been drawn for a while
// (another page, a minimised window), so polling never outlives the view.
struct LivePoll {
  std::atomic<Clock::rep> confirmed_at{Clock::time_point::min().time_since_epoch().count()};
  std::atomic<Clock::rep> seen_at{Clock::now().time_since_epoch().count()};
};
// Longer than the gap between the main window's timer frames.
inline constexpr auto live_unseen_after = std::chrono::seconds(3);
// A server that answers 304 at once, instead of holding the request until a
// newer frame, is asked again at most this often.
inline constexpr auto live_repeat_gap = std::chrono::milliseconds(100);

struct LiveScreen {
  enum class Fetch { Closed, Idle, Fetching };
  Fetch fetch = Fetch::Closed;
  Pending<ScreenResult> reply;  // while Fetching
  std::shared_ptr<LivePoll> poll = std::make_shared<LivePoll>();
  ShownAnswer::Kind last_answer = ShownAnswer::Kind::None;  // the kind of the last answer taken
  std::string request_id;
  std::optional<gfx::Image> picture;
  png::Scratch png_scratch;  // the decoder's buffers, kept for the next picture
  std::uint64_t picture_serial = 0;  // counts decoded pictures, so the bitmap knows when its pixels are old
  Clock::time_point picture_at{};
  std::uint64_t frame = 0;
  bool had_picture = false;
  bool from_windows = false;
  bool rebooting = false;
  bool failed = false;
  std::string logged_failure;  // the last failure written to the log; a repeat is not written again
  // The bitmap the view draws, kept while the renderer and the picture's size
  // stay: a new picture only replaces its pixels.
  gfx::ComPtr<ID2D1Bitmap> bitmap;
  std::uint64_t bitmap_serial = 0;
  std::uint32_t bitmap_generation = 0;
};

// A choice that erases a disk, asked before its request goes out.
struct DangerConfirm {
  kit::Dialog dialog;
  std::string path;
  nlohmann::json body;
};

struct PageState {
  kit::TableState requests_table;
  kit::TableState disks_table;
  kit::TableState sites_table;
  Pending<api::ApiResult> list_rx;
  Pending<api::ApiResult> sites_rx;
  Pending<api::ApiResult> action_rx;
  LiveScreen live;
  std::vector<nlohmann::json> requests;
  std::string search;
  std::string reference;
  std::string notice;
  std::optional<std::vector<nlohmann::json>> sites;  // present exactly while the form is open
  std::optional<CodeBox> code;
  std::optional<std::string> plan_choice_for;
  std::optional<Clock::time_point> listed_at;
  bool list_failed = false;
  bool reload = false;
  bool hub_was_live = false;
  std::optional<DangerConfirm> confirm;
};

void open_live_screen(LiveScreen& live, std::string request_id);
void close_live_screen(LiveScreen& live);

}  // namespace vv::windows_installations
