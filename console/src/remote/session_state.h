#pragma once
// The one record a session's threads share: the outgoing queue that only the
// connection thread empties, the slots the incoming messages fill, the texts
// and notices the window shows, counters and flags. Each group with a lock
// has its own; flags and counters are atomics and need none.
#include <winsock2.h>
#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include <nlohmann/json.hpp>

#include "base/handle.h"
#include "base/srw_lock.h"
#include "fwd/port_forward.h"
#include "h264dec/nv12_frame.h"
#include "p2p/peer_handle.h"
#include "session/outgoing_queue.h"
#include "session/pending_tiles.h"
#include "session/session_messages.h"

namespace vv::remote {

using SteadyInstant = std::chrono::steady_clock::time_point;

// A value with its own lock.
template <class T>
struct Locked {
  SrwLock lock;
  T value{};
};

using ForwardTable = fwd::ForwardTable;

struct PictureSlots {
  std::vector<session::DecodedTile> pending_tiles;
  std::optional<h264dec::Nv12Frame> frame;  // not yet taken by the window
  std::optional<h264dec::Nv12Frame> spare;  // buffers the decoder may reuse
  std::uint32_t size_changed = 0;
  std::uint32_t screen_width = 0;
  std::uint32_t screen_height = 0;
};

struct HeldKey {
  std::uint16_t scan_code = 0;
  std::uint8_t extended = 0;  // 0, or 2 for an extended key
  auto operator<=>(const HeldKey&) const = default;
};
using HeldKeys = Locked<std::set<HeldKey>>;

struct QualityStats {
  bool lowest_rate_known = false;
  double lowest_frame_rate = 0;
  double session_seconds = 0;
  double direct_seconds = 0;
  double relay_seconds = 0;
  double picture_seconds = 0;
  std::uint64_t pictures_presented = 0;
  std::uint64_t rtt_sum = 0;
  std::uint64_t rtt_count = 0;
  std::uint64_t rtt_max = 0;
  std::uint8_t picture_kind = 0;
};

struct CameraSlot {
  std::uint32_t kind = 0;  // 0 text, otherwise an encoded image
  std::string bytes;
};

struct ChatLine {
  std::string text;
  bool mine = false;
  std::string time;  // "HH:MM", local
};
// The chat keeps the newest lines, each cut to a bubble's sensible length.
inline constexpr std::size_t max_chat_lines = 500;
inline constexpr std::size_t chat_line_limit = 10000;

struct ClipboardDedup {
  std::string last_text;
  std::optional<SteadyInstant> suppress_until;
  std::uint64_t last_picture_bytes_hash = 0;
  std::uint64_t last_picture_pixels_hash = 0;
  std::uint32_t ignored_sequence = 0;
};

struct Notice {
  std::optional<std::string> text;
  SteadyInstant expires{};
};

// Not fetched yet, the failure text of the request, or the server's reply.
struct CollaboratorsFailure {
  std::string text;
};
using CollaboratorsSlot = std::variant<std::monostate, CollaboratorsFailure, nlohmann::json>;

struct CursorImage {
  std::uint32_t width = 0, height = 0;
  std::uint16_t hotspot_x = 0, hotspot_y = 0;
  std::vector<std::uint8_t> pixels;  // BGRA premultiplied; empty: none
};

struct CursorPos {
  std::uint16_t x = session::cursor_hidden_x;
  std::uint16_t y = 0;
};

enum class PictureKind : std::uint8_t { None = 0, H264 = 1, Tiles = 2 };

struct SessionShared {
  SessionShared(OwnedHandle render_event, bool dry_run_input);
  SessionShared(const SessionShared&) = delete;
  SessionShared& operator=(const SessionShared&) = delete;

  std::shared_ptr<p2p::IceStats> ice = std::make_shared<p2p::IceStats>();
  std::shared_ptr<ForwardTable> forwards = std::make_shared<ForwardTable>();

  SrwLock queue_lock;
  session::OutgoingQueue queue;

  SrwLock picture_lock;
  PictureSlots picture;

  // Owned here, so it stays open while any thread that may signal it holds the session.
  const OwnedHandle render_event;
  // The window that WM_APP wakes; emptied before that window is destroyed, so
  // no thread posts to a gone (or reused) handle.
  Locked<HWND> window;
  std::atomic<std::uint64_t> monitor_count{1};
  HeldKeys held_keys;
  Locked<std::string> status_text;
  Locked<std::string> progress_text;
  Locked<std::vector<std::string>> accounts;

  std::atomic<std::uint64_t> pictures_received{0};
  std::atomic<std::uint64_t> pictures_handled{0};
  std::atomic<std::uint64_t> pictures_presented{0};
  std::atomic<std::uint64_t> bytes_received{0};
  std::atomic<std::uint64_t> last_rtt_ms{0};  // 0: none, or lost
  Locked<QualityStats> quality;
  std::atomic<std::uint64_t> reconnect_count{0};
  std::atomic<std::uint64_t> skipped_pictures{0};

  Locked<std::optional<CameraSlot>> camera;
  Locked<std::vector<ChatLine>> chat;
  Locked<std::string> terminal_text;
  Locked<std::optional<std::string>> clipboard_text;
  Locked<std::optional<std::string>> clipboard_image;
  Locked<std::optional<std::string>> copied_files;
  Locked<std::vector<std::wstring>> delivered_files;
  Locked<ClipboardDedup> clipboard_dedup;
  Locked<Notice> notice;
  Locked<CollaboratorsSlot> collaborators;
  Locked<CursorImage> cursor_image;
  Locked<CursorPos> cursor_position;

  // Flags: single values read and written without a lock.
  std::atomic<bool> connected{false};
  std::atomic<bool> customer_ended{false};
  std::atomic<bool> window_closed{false};
  std::atomic<std::uint8_t> picture_kind{0};  // PictureKind
  std::atomic<bool> h264_failed{false};
  std::atomic<bool> view_only{false};
  std::atomic<bool> sound_on{false};
  std::atomic<bool> camera_on{false};
  std::atomic<bool> voice_on{false};
  std::atomic<bool> direct_path{false};
  std::atomic<bool> tiles_only{false};
  std::atomic<bool> local_ui_keyboard{false};
  std::atomic<bool> drawing_on{false};
  std::atomic<bool> terminal_open{false};
  std::atomic<bool> send_clipboard_after_connect{false};
  std::atomic<bool> local_clipboard_holds_files{false};
  std::atomic<bool> ctrl_v_held_back{false};
  std::atomic<bool> paste_files_request{false};
  std::atomic<bool> files_upload_busy{false};
  std::atomic<bool> copied_files_download_busy{false};
  std::atomic<bool> s_held_back{false};
  std::atomic<bool> copy_screenshot_request{false};
  std::atomic<std::uint8_t> reconnect_kind{0};  // 0 none, 1 after a log-off, 2 after a restart
  const bool dry_run_input;
};
using Session = std::shared_ptr<SessionShared>;

// The initial record; the sound switch starts on when KX_TEST_SOUND is set.
Session new_session_state(OwnedHandle render_event, bool dry_run_input);

// Queues a message for the agent, or drops it: held back in a dry run (logged
// as an "input frame" line), not connected, or the queue past its limits (the
// first refusal is logged and shown as a notice).
void queue_message(SessionShared& s, session::MessageBytes message);
// The newest unsent pointer move replaces an older one; no wake-up is given.
void queue_pointer_move(SessionShared& s, session::MessageBytes move);
// The connection thread's side: the next message to send, under the queue lock.
std::optional<session::MessageBytes> take_outgoing(SessionShared& s);
void clear_outgoing(SessionShared& s);

// Logs "poslano dejanje {} (argument {})" and queues the 3-byte action.
void send_action(SessionShared& s, std::uint8_t code, std::uint8_t argument);
inline void send_action(SessionShared& s, session::ActionCode code, std::uint8_t argument) {
  send_action(s, static_cast<std::uint8_t>(code), argument);
}

// The sound, voice and camera bits of the view settings (sound only when Media
// Foundation is present); callers add view_flag_base and, for H.264, view_flag_h264.
std::uint32_t view_flags(const SessionShared& s);
// Whether "mfplat.dll" loads from the system folder; probed once per process.
bool media_foundation_present();

void show_notice(SessionShared& s, std::string text, std::uint16_t duration_ms);
void show_notice_for(SessionShared& s, std::string_view text, std::uint16_t duration_ms);

void signal_render(HANDLE event);
inline void signal_render(const OwnedHandle& event) { signal_render(event.get()); }
// WM_APP to the session's window while it is still there (remote::wake_window
// under the window slot's lock).
void wake_session_window(SessionShared& s);
void set_session_window(SessionShared& s, HWND window);

// Appends under the chat lock, cut to chat_line_limit, dropping the oldest
// line beyond max_chat_lines.
void append_chat_line(SessionShared& s, ChatLine line);

// Texts under their locks.
void set_text(Locked<std::string>& slot, std::string text);
std::string get_text(Locked<std::string>& slot);

// The forwards' view of the session's queue; it holds a reference to it.
std::shared_ptr<fwd::MessageSink> make_forward_sink(const Session& s);

// A relay sender that queues on this session; it holds a reference to it.
p2p::RelaySender make_relay_sender(const Session& s);

}  // namespace vv::remote
