/*
 * Sorts each message by its first byte and turns its decoded form into changes of the shared
 * session state. Acknowledgements leave through the session's queue, and a returned text means the
 * session is over. A message that is unknown or does not decode changes only the byte counter.
 */
#pragma once
// A test harness of the connection thread: an incoming handler that records
// the screen size and status, counts and acknowledges pictures without
// drawing them, and returns the close reason of a status with code 2.
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "remote/connection_thread.h"

namespace vv::remote {

class HeadlessHandler : public IncomingHandler {
 public:
  explicit HeadlessHandler(Session session) : s_(std::move(session)) {}
  std::optional<std::string> handle(std::string_view message) override;

 private:
  Session s_;
};

inline std::optional<std::string> HeadlessHandler::handle(std::string_view m) {
  SessionShared& s = *s_;
  s.bytes_received.fetch_add(m.size());
  if (m.empty()) return std::nullopt;
  switch (static_cast<std::uint8_t>(m[0])) {
    case 1:
      if (auto screen = session::decode_screen(m)) {
        {
          // The scope frees the lock before the render signal, so a woken reader does not run into
          // it.
          std::lock_guard lock(s.picture_lock);
          s.picture.size_changed = 1;
          s.picture.screen_width = screen->width;
          s.picture.screen_height = screen->height;
          s.picture.frame.reset();
          s.picture.pending_tiles.clear();
        }
        s.monitor_count.store(screen->monitors);
        signal_render(s.render_event);
      }
      break;
    case 2:
      if (auto tiles = session::decode_tiles(m)) {
        s.pictures_received.fetch_add(1);
        s.pictures_handled.fetch_add(1);
        queue_message(s, session::encode_frame_ack(tiles->frame));
        signal_render(s.render_event);
      }
      break;
    case 9:
      if (auto picture = session::decode_h264(m)) {
        s.pictures_received.fetch_add(1);
        // Here the picture is not decoded, so it counts as received and acknowledged but not as
        // handled, and no render is signalled.
        queue_message(s, session::encode_frame_ack(picture->frame));
      }
      break;
    case 5:
      if (auto status = session::decode_status(m)) {
        // The closing text is returned and not stored in status_text.
        if (status->code == session::status_customer_ended)
          return status->text.empty() ? std::string("Stranka je končala sejo.") : std::move(status->text);
        set_text(s.status_text, std::move(status->text));
      }
      break;
    default:
      break;
  }
  return std::nullopt;
}

}  // namespace vv::remote
