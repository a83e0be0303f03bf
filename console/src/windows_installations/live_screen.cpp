// The live screen's polling: one request at a time, the next one asking only
// for a newer frame, so an unchanged screen costs an answer without a body.
#include "windows_installations/live_screen.h"

#include "log/log.h"
#include "windows_installations/workers.h"

namespace vv::windows_installations {

void open_live_screen(LiveScreen& live, std::string request_id) {
  live = LiveScreen{};
  live.fetch = LiveScreen::Fetch::Idle;
  live.request_id = std::move(request_id);
}

void close_live_screen(LiveScreen& live) { live = LiveScreen{}; }

std::optional<gfx::Image> decode_screen_picture(const Picture& result, bool& had_picture, bool& from_windows,
                                                std::uint64_t& frame) {
  auto image = gfx::decode_image(result.bytes, max_picture_side);
  if (!image) return std::nullopt;
  gfx::Image out = std::move(image).value();
  if (out.width == 0 || out.height == 0 || out.width > max_picture_side || out.height > max_picture_side)
    return std::nullopt;
  had_picture = true;
  from_windows = result.from_windows;
  frame = result.frame;
  return out;
}

bool live_picture_fresh(const LiveScreen& live, Clock::time_point now) {
  return live.picture && now - live.picture_at < picture_stale_after;
}

bool poll_live_screen(LiveScreen& live, const api::Client& client, HWND window, Clock::time_point now) {
  bool changed = false;
  if (live.fetch == LiveScreen::Fetch::Fetching) {
    if (std::optional<ScreenResult> result = live.reply.take()) {
      changed = true;
      live.fetch = LiveScreen::Fetch::Idle;
      const NoPicture* none = std::get_if<NoPicture>(&*result);
      live.rebooting = none && none->rebooting;
      live.failed = std::holds_alternative<Failed>(*result);
      // The caption only says that no picture came; the log keeps why, once per kind of failure.
      if (const Failed* failed = std::get_if<Failed>(&*result)) {
        if (failed->text != live.logged_failure)
          log::write(log::Level::Warn, "namestitev", "Zaslon v živo: " + failed->text);
        live.logged_failure = failed->text;
      } else {
        live.logged_failure.clear();
      }
      if (std::holds_alternative<NotModified>(*result)) {
        if (live.picture) live.picture_at = now;
      } else if (const Picture* picture = std::get_if<Picture>(&*result)) {
        live.picture = decode_screen_picture(*picture, live.had_picture, live.from_windows, live.frame);
        if (live.picture) live.picture_at = now;
      } else {
        live.picture.reset();
      }
    }
  }
  if (live.fetch == LiveScreen::Fetch::Idle) {
    const NextFetch next = next_fetch(live.request_id, live.picture.has_value(), live.frame);
    auto started = start_live_screen(client, next.path, next.delay_ms, window);
    if (started) {
      live.reply = std::move(started).value();
      live.fetch = LiveScreen::Fetch::Fetching;
    }
  }
  return changed;
}

}  // namespace vv::windows_installations
