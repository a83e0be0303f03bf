/*
 * Carries data between a session's threads. Senders push encoded messages onto one locked queue,
 * take_outgoing empties it for the connection thread, and status texts, notices and chat lines go
 * into slots that the window reads. Port forwards and the relay sender feed the same queue through
 * queue_message, so the dry-run, connection and capacity rules hold for them too. Apart from the
 * wake-up of the window, which is posted under its slot's lock, a lock is released before an event
 * is signalled or another slot is touched.
 */
#include "remote/session_state.h"

#include <mutex>

#include "base/utf.h"
#include "base/worker.h"
#include "h264dec/h264dec.h"
#include "hooks/test_hooks.h"
#include "log/log.h"

namespace vv::remote {

SessionShared::SessionShared(OwnedHandle event, bool dry_run)
    : render_event(std::move(event)), dry_run_input(dry_run) {
  status_text.value = "Povezujem se …";
  progress_text.value = "Povezujem se na strežnik …";
}

Session new_session_state(OwnedHandle render_event, bool dry_run_input) {
  auto s = std::make_shared<SessionShared>(std::move(render_event), dry_run_input);
  // Only the presence of the value counts, not what it says.
  s->sound_on.store(hooks::test_hooks()->test_sound.has_value());
  return s;
}

void queue_message(SessionShared& s, session::MessageBytes message) {
  // Tested before the connection, so a dry run logs its held-back input even while nothing is
  // connected. Messages that dry_run_holds_back lets through go on as usual.
  if (s.dry_run_input && session::dry_run_holds_back(message)) {
    log::event(session::input_frame_line(message));
    return;
  }
  if (!s.connected.load(std::memory_order_acquire)) return;
  session::PushOutcome outcome;
  {
    std::lock_guard lock(s.queue_lock);
    outcome = session::queue_push(s.queue, std::move(message));
  }
  // The queue lock is already released here: show_notice takes the notice lock, and the two are
  // never held together.
  if (outcome == session::PushOutcome::FirstRefused) {
    log::write(log::Level::Warn, "seja", "povezava ne sprejema podatkov, čakalna vrsta je polna: sporočila se zavržejo");
    show_notice(s, std::string(session::outgoing_full_notice), 10000);
  }
}

void queue_pointer_move(SessionShared& s, session::MessageBytes move) {
  if (!s.connected.load(std::memory_order_acquire)) return;
  std::lock_guard lock(s.queue_lock);
  session::queue_set_move(s.queue, std::move(move));
}

std::optional<session::MessageBytes> take_outgoing(SessionShared& s) {
  std::lock_guard lock(s.queue_lock);
  return session::queue_take(s.queue);
}

void clear_outgoing(SessionShared& s) {
  std::lock_guard lock(s.queue_lock);
  session::queue_clear(s.queue);
}

void send_action(SessionShared& s, std::uint8_t code, std::uint8_t argument) {
  log::write(log::Level::Info, "akcija",
             "poslano dejanje " + std::to_string(code) + " (argument " + std::to_string(argument) + ")");
  queue_message(s, session::encode_action(code, argument));
}

bool media_foundation_present() { return h264dec::probe_media_foundation(); }

std::uint32_t view_flags(const SessionShared& s) {
  std::uint32_t flags = 0;
  // The switch is tested first, so the Media Foundation probe runs only when sound is wanted.
  if (s.sound_on.load() && media_foundation_present()) flags |= session::view_flag_sound;
  if (s.voice_on.load()) flags |= session::view_flag_voice;
  if (s.camera_on.load()) flags |= session::view_flag_camera;
  return flags;
}

// A new notice replaces the one before it, expired or not. Text and expiry change under one lock,
// so the window can't pair a new text with an old time; the signal follows once both are in place.
void show_notice(SessionShared& s, std::string text, std::uint16_t duration_ms) {
  {
    std::lock_guard lock(s.notice.lock);
    s.notice.value.text = std::move(text);
    s.notice.value.expires = std::chrono::steady_clock::now() + std::chrono::milliseconds(duration_ms);
  }
  signal_render(s.render_event);
}

void show_notice_for(SessionShared& s, std::string_view text, std::uint16_t duration_ms) {
  show_notice(s, std::string(text), duration_ms);
}

void signal_render(HANDLE event) {
  if (event) SetEvent(event);
}

void wake_session_window(SessionShared& s) {
  // Posting under the lock: the window empties the slot under it before it goes.
  std::lock_guard lock(s.window.lock);
  if (s.window.value) wake_window(s.window.value);
}

// Storing null withdraws the window. wake_session_window posts under this lock, so once the call
// returns no post to the old handle is under way or can begin.
void set_session_window(SessionShared& s, HWND window) {
  std::lock_guard lock(s.window.lock);
  s.window.value = window;
}

void append_chat_line(SessionShared& s, ChatLine line) {
  // The limit counts bytes of UTF-8, not characters: 5,000 letters "č" already fill it.
  if (line.text.size() > chat_line_limit) line.text = std::string(utf8_head(line.text, chat_line_limit));
  std::lock_guard lock(s.chat.lock);
  auto& lines = s.chat.value;
  // Makes room for the line about to be added: with 500 lines held, 500 - 500 + 1 = 1 is erased
  // and the push brings the count back to 500.
  if (lines.size() >= max_chat_lines) lines.erase(lines.begin(), lines.begin() + (lines.size() - max_chat_lines + 1));
  lines.push_back(std::move(line));
}

void set_text(Locked<std::string>& slot, std::string text) {
  std::lock_guard lock(slot.lock);
  slot.value = std::move(text);
}

std::string get_text(Locked<std::string>& slot) {
  std::lock_guard lock(slot.lock);
  return slot.value;
}

namespace {
struct SessionSink final : fwd::MessageSink {
  Session session;
  explicit SessionSink(Session s) : session(std::move(s)) {}
  void send(std::string message) override { queue_message(*session, std::move(message)); }
  // About 8 MB of forwarded data waiting for the connection thread.
  bool congested() const override {
    std::lock_guard lock(session->queue_lock);
    // Counts messages, not bytes: 256 waiting still passes, 257 does not.
    return session->queue.fifo.size() > 256;
  }
};
}  // namespace

std::shared_ptr<fwd::MessageSink> make_forward_sink(const Session& s) { return std::make_shared<SessionSink>(s); }

p2p::RelaySender make_relay_sender(const Session& s) {
  return p2p::RelaySender([s](std::string message) { queue_message(*s, std::move(message)); });
}

}  // namespace vv::remote
