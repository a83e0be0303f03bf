// Dispatch of the agent's messages by kind, and the slots of the messages that
// are not pictures: texts, chat, terminal, camera, cursor and port forwards.
#include "remote/incoming_messages.h"

#include <winsock2.h>

#include <ctime>
#include <mutex>

#include "gfx/image.h"
#include "hooks/test_hooks.h"
#include "log/log.h"
#include "remote/session_audio.h"
#include "remote/session_registry.h"

namespace vv::remote {
namespace {

void wake(const DecodeContext& c) { wake_session_window(*c.session); }

// The newest value wins: one that the reader has not taken yet is replaced, not queued.
template <class T>
void put(Locked<T>& slot, T value) {
  std::lock_guard lock(slot.lock);
  slot.value = std::move(value);
}

void handle_screen(DecodeContext& c, std::string_view m) {
  auto screen = session::decode_screen(m);
  if (!screen) return;
  SessionShared& s = *c.session;
  {
    // Size, frame and waiting tiles change in one locked step, so tiles of the old screen cannot
    // be drawn at the new size. The lock is released before the render event is signalled.
    std::lock_guard lock(s.picture_lock);
    s.picture.size_changed = 1;
    s.picture.screen_width = screen->width;
    s.picture.screen_height = screen->height;
    s.picture.frame.reset();
    s.picture.pending_tiles.clear();
  }
  s.monitor_count.store(screen->monitors);
  c.decoder.reset();  // a new screen needs a new key frame
  signal_render(s.render_event);
}

void handle_cursor_shape(DecodeContext& c, std::string_view m) {
  auto shape = session::decode_cursor_shape(m);
  if (!shape || !c.imaging) return;
  // The announced width and height go to the decoder along with the image bytes, and the same two
  // numbers are stored with the pixels.
  auto image = gfx::decode_image_limited(c.imaging.Get(), shape->image, shape->width, shape->height);
  if (!image) return;  // the previous cursor stays
  log::event("cursor shape " + std::to_string(shape->width) + "x" + std::to_string(shape->height));
  put(c.session->cursor_image,
      CursorImage{shape->width, shape->height, shape->hotspot_x, shape->hotspot_y, std::move(image->pixels)});
  signal_render(c.session->render_event);
}

// Five characters and the terminating zero, such as "07:05", fit the buffer of eight.
std::string local_hour_minute() {
  const std::time_t t = std::time(nullptr);
  std::tm local{};
  localtime_s(&local, &t);
  char text[8];
  std::snprintf(text, sizeof text, "%02d:%02d", local.tm_hour, local.tm_min);
  return text;
}

void handle_chat(DecodeContext& c, std::string_view m) {
  auto text = session::decode_text(m, chat_line_limit, false);
  if (!text) return;
  append_chat_line(*c.session, ChatLine{std::move(*text), false, local_hour_minute()});
  // The sound is left out when the test hooks run the program hidden; the line is stored and the
  // window woken either way.
  if (!hooks::hidden()) MessageBeep(MB_ICONINFORMATION);
  wake(c);
}

void append_terminal(DecodeContext& c, std::string_view text) {
  // One lock covers both the append and the trim, so a reader does not see the text before it is
  // cut back.
  std::lock_guard lock(c.session->terminal_text.lock);
  c.session->terminal_text.value.append(text);
  trim_terminal_text(c.session->terminal_text.value);
}

// Tells the agent about a local connection that a failed write closed.
struct QueueSink final : fwd::MessageSink {
  SessionShared& session;
  explicit QueueSink(SessionShared& s) : session(s) {}
  void send(std::string message) override { queue_message(session, std::move(message)); }
};

void handle_forward_data(DecodeContext& c, std::string_view m) {
  auto data = session::decode_forward_data(m);
  if (!data) return;
  // The sink borrows the session state and lives for this one call; a message it sends joins the
  // same outgoing queue as the session's others.
  QueueSink sink(*c.session);
  fwd::apply_remote_data(*c.session->forwards, sink, data->connection, data->payload);
}

void handle_forward_close(DecodeContext& c, std::string_view m) {
  auto closing = session::decode_forward_close(m);
  if (!closing) return;
  fwd::apply_remote_close(*c.session->forwards, closing->connection);
}

}  // namespace

// The clock is passed in, so the limit on key frame requests can be driven by a clock other than
// the system's.
DecodeContext make_decode_context(Session session, IWICImagingFactory* imaging, Clock now) {
  DecodeContext c;
  c.session = std::move(session);
  c.imaging = imaging;
  c.now = now;
  // Counts as a request just made, so the first real one can go out no sooner than a second after
  // the context is created.
  c.last_key_frame_request = now();
  return c;
}

// At most one request per second: 0.4 seconds after the last one the call does nothing, and at
// exactly 1 second it sends. A dropped request is not remembered and does not move the time, so
// the caller has to ask again while it still needs a key frame.
void request_key_frame(DecodeContext& c) {
  const SteadyInstant t = c.now();
  if (t - c.last_key_frame_request < std::chrono::seconds(1)) return;
  send_action(*c.session, session::ActionCode::KeyFrame, 0);
  c.last_key_frame_request = t;
}

void trim_terminal_text(std::string& text) {
  if (text.size() <= terminal_text_limit) return;
  // Keeps the last terminal_text_keep bytes, then moves forward past UTF-8 continuation bytes so
  // the text does not begin inside a character. If the cut falls on the second byte of "č" (C4
  // 8D), it moves one byte on and the whole letter is dropped. terminal_text_keep must not exceed
  // terminal_text_limit, or the subtraction could wrap.
  std::size_t cut = text.size() - terminal_text_keep;
  while (cut < text.size() && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) ++cut;
  text.erase(0, cut);
}

// Runs on the connection thread and returns a value just when the customer has ended the session.
// Messages that are too short, unknown or undecodable are dropped without ending it, though their
// bytes are already counted.
std::optional<std::string> handle_session_message(DecodeContext& c, std::string_view m) {
  SessionShared& s = *c.session;
  s.bytes_received.fetch_add(m.size());
  if (m.empty()) return std::nullopt;
  const std::uint8_t kind = static_cast<std::uint8_t>(m[0]);
  // The two port forward kinds are settled before the general length table, with their own minimum
  // of the kind byte and four more.
  if (kind == session::kind_byte(session::SessionMessageKind::ForwardData) ||
      kind == session::kind_byte(session::SessionMessageKind::ForwardClose)) {
    if (m.size() < 5) return std::nullopt;
    if (kind == session::kind_byte(session::SessionMessageKind::ForwardData)) handle_forward_data(c, m);
    else handle_forward_close(c, m);
    return std::nullopt;
  }
  const auto minimum = session::incoming_minimum_length(kind);
  // A kind without a minimum length is unknown here and dropped; the decoders below get at least
  // the minimum for their kind.
  if (!minimum || m.size() < *minimum) return std::nullopt;

  switch (static_cast<session::SessionMessageKind>(kind)) {
    case session::SessionMessageKind::Screen:
      handle_screen(c, m);
      break;
    case session::SessionMessageKind::Tiles:
      handle_tiles(c, m);
      break;
    case session::SessionMessageKind::ClipboardText:
      if (auto text = session::decode_text(m)) {
        put(s.clipboard_text, std::optional<std::string>(std::move(*text)));
        wake(c);
      }
      break;
    case session::SessionMessageKind::Status:
      if (auto status = session::decode_status(m)) {
        if (status->code == session::status_customer_ended)
          return status->text.empty() ? std::string("Stranka je končala sejo.") : std::move(status->text);
        set_text(s.status_text, std::move(status->text));
        wake(c);
      }
      break;
    case session::SessionMessageKind::CursorShape:
      handle_cursor_shape(c, m);
      break;
    case session::SessionMessageKind::CursorPosition:
      if (auto pos = session::decode_cursor_position(m)) {
        put(s.cursor_position, CursorPos{pos->x, pos->y});
        // The pointer is part of the drawn picture, so this signals the render event, while texts
        // and clipboard contents wake the window.
        signal_render(s.render_event);
      }
      break;
    case session::SessionMessageKind::H264:
      handle_h264(c, m);
      break;
    case session::SessionMessageKind::Chat:
      handle_chat(c, m);
      break;
    case session::SessionMessageKind::ClipboardImage:
      if (auto bytes = session::decode_payload(m)) {
        // Copied out of the message, because m is a view of the caller's buffer and the slot is
        // read later by another thread.
        put(s.clipboard_image, std::optional<std::string>(std::string(*bytes)));
        wake(c);
      }
      break;
    case session::SessionMessageKind::TerminalOutput:
      // Output longer than the limit leaves only its own end after the cut
      // below, so only that end is repaired.
      if (auto text = session::decode_text(m, terminal_text_limit, true)) {
        append_terminal(c, *text);
        wake(c);
      }
      break;
    case session::SessionMessageKind::TerminalClosed:
      if (auto text = session::decode_text(m, terminal_text_limit, true)) {
        // The closing line is added before terminal_open goes false and the window wakes, so the
        // window finds both in place.
        append_terminal(c, text->empty() ? std::string_view("Ukazni poziv je zaprt.\n") : std::string_view(*text));
        s.terminal_open.store(false);
        wake(c);
      }
      break;
    case session::SessionMessageKind::Camera:
      if (auto camera = session::decode_camera(m)) {
        // Holds one camera message at a time; its data is copied for the same reason as the
        // clipboard image.
        put(s.camera, std::optional<CameraSlot>(CameraSlot{camera->kind, std::string(camera->data)}));
        wake(c);
      }
      break;
    case session::SessionMessageKind::CopiedFiles:
      if (auto text = session::decode_text(m)) {
        put(s.copied_files, std::optional<std::string>(std::move(*text)));
        wake(c);
      }
      break;
    case session::SessionMessageKind::Audio:
      if (auto audio = session::decode_audio(m)) handle_session_audio(c, *audio);
      break;
    case session::SessionMessageKind::CustomerVoice:
      if (auto mulaw = session::decode_payload(m)) handle_session_voice(c, *mulaw);
      break;
    default:
      // The direct-path notice is the connection thread's.
      break;
  }
  return std::nullopt;
}

}  // namespace vv::remote
