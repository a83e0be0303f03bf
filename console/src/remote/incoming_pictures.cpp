// Pictures from the agent: image tiles, H.264 access units, and the switch to
// tiles when H.264 cannot be shown.
#include <mutex>

#include "gfx/image.h"
#include "log/log.h"
#include "remote/incoming_messages.h"
#include "session/pending_tiles.h"

namespace vv::remote {
namespace {

// Measured from the oldest H.264 message still without a picture, and compared only while another
// H.264 message is handled, so a silent connection does not trigger the switch.
constexpr auto no_picture_limit = std::chrono::seconds(3);

void acknowledge(DecodeContext& c, std::uint32_t frame) { queue_message(*c.session, session::encode_frame_ack(frame)); }

}  // namespace

// A message that cannot be parsed counts as received but gets no acknowledgement, because its
// frame number is unknown. Every parsed one is acknowledged, even when all its tiles were skipped
// or failed.
void handle_tiles(DecodeContext& c, std::string_view m) {
  SessionShared& s = *c.session;
  s.pictures_received.fetch_add(1);
  auto message = session::decode_tiles(m);
  if (!message) return;
  bool damaged = message->damaged;
  session::ScreenSize screen;
  {
    std::lock_guard lock(s.picture_lock);
    screen = {s.picture.screen_width, s.picture.screen_height};
  }
  const std::uint64_t budget = session::tile_budget(screen);
  std::uint64_t decoded_bytes = 0;
  std::vector<session::DecodedTile> decoded;
  for (const session::TileRef& tile : message->tiles) {
    // A tile the window could never draw is not decoded at all.
    if (!session::tile_on_screen(screen, tile.x, tile.y, tile.width, tile.height)) continue;
    const std::uint64_t bytes = session::tile_bytes(tile.width, tile.height);
    // A tile that brings the sum exactly to the budget still passes. Tiles decoded before the
    // break are kept and shown; the key frame requested below makes up for the rest.
    if (decoded_bytes + bytes > budget ||
        decoded.size() == session::max_tiles) {  // more than one screen in one message
      damaged = true;
      break;
    }
    // Sizes are checked before decoding, so a lying header costs nothing.
    auto image = c.imaging ? gfx::decode_image_limited(c.imaging.Get(), tile.image, tile.width, tile.height)
                           : Result<gfx::Image>(make_error("WIC"));
    // A tile that fails costs only itself: the others in the message are still decoded and shown.
    if (!image) {
      damaged = true;
      continue;
    }
    decoded_bytes += bytes;
    decoded.push_back(session::DecodedTile{std::move(image->pixels), tile.x, tile.y, tile.width, tile.height});
  }
  if (!decoded.empty()) {
    s.picture_kind.store(static_cast<std::uint8_t>(PictureKind::Tiles));
    // Decoding is finished by now, so the lock the drawing window also takes is held only while
    // the tiles are appended.
    std::lock_guard lock(s.picture_lock);
    if (!session::add_pending_tiles(s.picture.pending_tiles, std::move(decoded), 2 * budget)) damaged = true;
  }
  s.pictures_handled.fetch_add(1);
  acknowledge(c, message->frame);
  if (damaged) request_key_frame(c);
  signal_render(s.render_event);
}

// Feeds one access unit to the decoder, creating it first if needed. Errors and units without a
// picture leave first_undecoded set, so both lead to tiles once the limit is reached.
void handle_h264(DecodeContext& c, std::string_view m) {
  SessionShared& s = *c.session;
  s.pictures_received.fetch_add(1);
  auto picture = session::decode_h264(m);
  if (!picture) return;
  if (picture->codec == session::codec_h264 && !c.tiles_fallback) {
    // Set once and kept until a picture comes out. With messages at 0, 1 and 3 seconds and no
    // picture, the third finds 3 seconds elapsed and switches to tiles.
    if (!c.first_undecoded) c.first_undecoded = c.now();
    bool decode_now = true;
    if (!c.decoder) {
      if (picture->key_frame) {
        auto made = h264dec::create_decoder();
        if (made) {
          c.decoder = std::move(made).value();
          c.decoder->lend = true;  // the window copies each picture once, straight onto the card
        } else {
          log::event("decoder: " + made.error().message);
          fall_back_to_tiles(c);
          decode_now = false;
        }
      } else {
        // A new decoder can only start at a key frame, so this unit is dropped and a key frame is
        // asked for.
        request_key_frame(c);
        decode_now = false;
      }
    }
    if (decode_now) {
      h264dec::Nv12Frame frame;
      {
        std::lock_guard lock(s.picture_lock);
        if (s.picture.spare) {
          frame = std::move(*s.picture.spare);
          // Moving out of the optional leaves it engaged; without the reset the emptied frame
          // would still pass for a spare.
          s.picture.spare.reset();
        }
      }
      auto got = h264dec::decode(*c.decoder, picture->access_unit, frame);
      if (!got) {
        log::event("decode: " + got.error().message);
        // The next key frame makes a new decoder; units before it are dropped above.
        c.decoder.reset();
        request_key_frame(c);
      } else if (*got) {
        c.first_undecoded.reset();
        {
          std::lock_guard lock(s.picture_lock);
          // The window uploads the frame first and the tiles after it, so older tiles left here
          // would be painted over this newer picture.
          s.picture.pending_tiles.clear();
          if (s.picture.frame) {
            s.skipped_pictures.fetch_add(1);
            // The window never took the previous picture, so its buffers serve the next decode.
            s.picture.spare = std::move(s.picture.frame);
          }
          s.picture.frame = std::move(frame);
        }
        s.picture_kind.store(static_cast<std::uint8_t>(PictureKind::H264));
        s.pictures_handled.fetch_add(1);
        signal_render(s.render_event);
      } else {
        std::lock_guard lock(s.picture_lock);
        // No picture yet, but the buffers go back for the next unit.
        s.picture.spare = std::move(frame);
      }
    }
    if (c.first_undecoded && c.now() - *c.first_undecoded >= no_picture_limit) fall_back_to_tiles(c);
  }
  acknowledge(c, picture->frame);
}

void fall_back_to_tiles(DecodeContext& c) {
  SessionShared& s = *c.session;
  s.h264_failed.store(true);
  c.tiles_fallback = true;
  // Clearing this also keeps handle_h264 from falling back a second time for the same message when
  // it reaches its time check.
  c.first_undecoded.reset();
  c.decoder.reset();
  queue_message(s, session::encode_view_settings(session::view_flag_base | view_flags(s)));
  set_text(s.status_text, "Ta računalnik videa H.264 ne zna prikazati; preklapljam na ploščice.");
  request_key_frame(c);
  signal_render(s.render_event);
}

}  // namespace vv::remote
