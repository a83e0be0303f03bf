// The live screen's polling: one request at a time, the next one asking only
// for a newer frame, so an unchanged screen costs an answer without a body.
#include "windows_installations/live_screen.h"

#include <algorithm>

#include "gfx/image_checks.h"
#include "log/log.h"
#include "png/png_reader.h"
#include "windows_installations/workers.h"

namespace vv::windows_installations {

void open_live_screen(LiveScreen& live, std::string request_id) {
  live = LiveScreen{};
  live.fetch = LiveScreen::Fetch::Idle;
  live.request_id = std::move(request_id);
}

void close_live_screen(LiveScreen& live) { live = LiveScreen{}; }

namespace {

// Screen pictures are PNG nearly always: our own reader takes the common forms
// into the given buffer (the system's decoder costs several times more under
// Wine); the rest, and other formats, go to the system's decoder.
Result<gfx::Image> decode_picture(std::string_view bytes, std::vector<std::uint8_t> buffer, png::Scratch& scratch) {
  Result<png::Decoded> png = png::decode(bytes, {max_picture_side, gfx::image_max_pixels}, buffer, scratch);
  if (!png) return std::move(png).error();
  if (png->done) return gfx::Image{std::move(buffer), png->width, png->height};
  return gfx::decode_image(bytes, max_picture_side);
}

std::optional<gfx::Image> keep_decoded(Result<gfx::Image> image, const Picture& result, bool& had_picture,
                                       bool& from_windows, std::uint64_t& frame) {
  if (!image) return std::nullopt;
  gfx::Image out = std::move(image).value();
  if (out.width == 0 || out.height == 0 || out.width > max_picture_side || out.height > max_picture_side)
    return std::nullopt;
  had_picture = true;
  from_windows = result.from_windows;
  frame = result.frame;
  return out;
}

// The last answer as the view keeps it: a failure's text is the one logged.
ShownAnswer last_shown(const LiveScreen& live) { return {live.last_answer, live.rebooting, live.logged_failure}; }

}  // namespace

std::optional<gfx::Image> decode_screen_picture(const Picture& result, bool& had_picture, bool& from_windows,
                                                std::uint64_t& frame) {
  png::Scratch scratch;
  return keep_decoded(decode_picture(result.bytes, {}, scratch), result, had_picture, from_windows, frame);
}

void take_picture(LiveScreen& live, const Picture& picture, Clock::time_point now) {
  std::vector<std::uint8_t> buffer;
  if (live.picture) buffer = std::move(live.picture->pixels);
  live.picture.reset();
  Result<gfx::Image> image = decode_picture(picture.bytes, std::move(buffer), live.png_scratch);
  if (!image) {
    if (image.error().message != live.logged_failure)
      log::write(log::Level::Warn, "namestitev", "Zaslon v živo: " + image.error().message);
    live.logged_failure = image.error().message;
    return;
  }
  live.logged_failure.clear();
  live.picture = keep_decoded(std::move(image), picture, live.had_picture, live.from_windows, live.frame);
  if (!live.picture) return;
  live.picture_at = now;
  ++live.picture_serial;
}

ID2D1Bitmap* live_screen_bitmap(LiveScreen& live, gfx::Renderer& renderer) {
  if (!live.picture) {
    live.bitmap.Reset();
    return nullptr;
  }
  const gfx::Image& p = *live.picture;
  if (live.bitmap && live.bitmap_generation == renderer.device_generation &&
      gfx::pixel_buffer_ok(p.pixels.size(), p.width, p.height)) {
    const D2D1_SIZE_U size = live.bitmap->GetPixelSize();
    if (size.width == p.width && size.height == p.height) {
      if (live.bitmap_serial == live.picture_serial ||
          SUCCEEDED(live.bitmap->CopyFromMemory(nullptr, p.pixels.data(), p.width * 4))) {
        live.bitmap_serial = live.picture_serial;
        return live.bitmap.Get();
      }
    }
  }
  live.bitmap = gfx::bitmap_from_bgrx(renderer, p.width, p.height, p.pixels.data(), p.pixels.size());
  live.bitmap_serial = live.picture_serial;
  live.bitmap_generation = renderer.device_generation;
  return live.bitmap.Get();
}

bool live_picture_fresh(const LiveScreen& live, Clock::time_point now) {
  if (!live.picture) return false;
  Clock::time_point confirmed = live.picture_at;
  // A 304 the worker did not wake the window for; none of them predates a picture taken after it.
  if (live.poll) confirmed = std::max(confirmed, Clock::time_point(Clock::duration(live.poll->confirmed_at.load())));
  return now - confirmed < picture_stale_after;
}

bool poll_live_screen(LiveScreen& live, const api::Client& client, HWND window, Clock::time_point now) {
  bool changed = false;
  if (!live.poll) live.poll = std::make_shared<LivePoll>();
  live.poll->seen_at.store(now.time_since_epoch().count());
  if (live.fetch == LiveScreen::Fetch::Fetching) {
    if (std::optional<ScreenResult> result = live.reply.take()) {
      changed = answer_changes_view(last_shown(live), *result);
      live.last_answer = shown_answer(*result).kind;
      live.fetch = LiveScreen::Fetch::Idle;
      const NoPicture* none = std::get_if<NoPicture>(&*result);
      live.rebooting = none && none->rebooting;
      live.failed = std::holds_alternative<Failed>(*result);
      // The caption only says that no picture came; the log keeps why, once per kind of failure.
      if (const Failed* failed = std::get_if<Failed>(&*result)) {
        if (failed->text != live.logged_failure)
          log::write(log::Level::Warn, "namestitev", "Zaslon v živo: " + failed->text);
        live.logged_failure = failed->text;
      } else if (!std::holds_alternative<Picture>(*result)) {
        live.logged_failure.clear();  // a picture clears it when it decodes
      }
      if (std::holds_alternative<NotModified>(*result)) {
        if (live.picture) live.picture_at = now;
      } else if (const Picture* picture = std::get_if<Picture>(&*result)) {
        take_picture(live, *picture, now);
      } else {
        live.picture.reset();
      }
    }
  }
  if (live.fetch == LiveScreen::Fetch::Idle) {
    const NextFetch next = next_fetch(live.request_id, live.picture.has_value(), live.frame);
    auto started = start_live_screen(client, next.path, next.delay_ms, last_shown(live), live.poll, window);
    if (started) {
      live.reply = std::move(started).value();
      live.fetch = LiveScreen::Fetch::Fetching;
    }
  }
  return changed;
}

}  // namespace vv::windows_installations
