/*
 * Finishes a main frame after the page and dialogs are drawn. A change of page key restarts the
 * clock that the fade reads, so the change is detected before the fade is drawn. Texts left in the
 * shell state during the frame then become toasts and are cleared. The picture viewer comes last,
 * takes the input held back for it and closes on a click or Esc.
 */
#include "shell/frame_end.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "gfx/text.h"
#include "kit/colour_math.h"
#include "kit/toasts.h"
#include "log/log.h"
#include "shell/page_dispatch.h"
#include "shell/test_runner.h"

namespace vv::shell {
namespace {

constexpr double fade_ms = 240;
constexpr float fade_top = 110;
constexpr std::uint32_t viewer_scrim = 0xF2000000;  // black at 242/255
constexpr std::uint32_t viewer_caption = 0xFFD0D4DC;
constexpr std::uint32_t vk_escape = 27;

void page_change(ShellState& s, kit::Ui& ui, Clock::time_point now) {
  const PageKey key = current_page_key(s);
  // The first frame has no earlier key, so it counts as a page change and is logged as well.
  if (s.last_page_key && *s.last_page_key == key) return;
  log::write(log::Level::Info, "ui", page_change_line(pages::nav_table[key.nav_index].label, key));
  s.last_page_key = key;
  s.page_shown_at = now;
  (void)ui;
}

void fade(ShellState& s, kit::Ui& ui, Clock::time_point now) {
  if (!s.animations) return;
  const double elapsed = std::chrono::duration<double, std::milli>(now - s.page_shown_at).count();
  if (elapsed >= fade_ms) return;
  const gfx::Rect area = page_area(s, ui);
  const float h = kit::window_height_dips(ui);
  // The cover starts at 110 and reaches one unit past the bottom edge; in a window shorter than
  // that its height is held at 0.
  gfx::fill_rect(ui.renderer, {area.x, fade_top, area.w, std::max(h - fade_top + 1, 0.0f)},
                 kit::with_alpha(ui.palette.bg2, fade_alpha(elapsed)));
  // Keeps frames coming while the cover thins; the early return above ends this after 240 ms.
  ui.repaint = true;
}

void viewer(ShellState& s, kit::Ui& ui) {
  if (!viewer_shown(s)) return;
  device::DevicePageState& page = s.device_page->device;
  // main_frame stashes the input while the viewer is shown, so the steps between do not react to
  // it. Without taking it back here the viewer would see neither the click nor Esc.
  if (ui.input_stash) {
    ui.input = std::move(*ui.input_stash);
    ui.input_stash.reset();
  }
  if (page.preview_picture->generation != ui.renderer.device_generation) {
    // Made on a graphics device that is gone: nothing to show until a new picture is taken.
    page.preview_picture.reset();
    page.preview_enlarged = false;
    return;
  }
  const device::PagePicture& picture = *page.preview_picture;
  const float w = kit::window_width_dips(ui), h = kit::window_height_dips(ui);
  gfx::Renderer& r = ui.renderer;
  gfx::fill_rect(r, {0, 0, w, h}, viewer_scrim);
  const ViewerPlacement at = viewer_placement(w, h, picture.width, picture.height);
  if (r.context && !r.dry && picture.bitmap) {
    const D2D1_RECT_F dest{at.x, at.y, at.x + static_cast<float>(picture.width) * at.scale,
                           at.y + static_cast<float>(picture.height) * at.scale};
    r.context->DrawBitmap(picture.bitmap.Get(), &dest, 1.0f, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC, nullptr);
  }
  const std::string caption = std::to_string(picture.width) + " × " + std::to_string(picture.height) +
                              " · klik ali Esc zapre";
  gfx::draw_text(r, caption, {0, h - 36, w, 24}, {13, 400, 0}, viewer_caption, gfx::align_center);
  const auto& keys = ui.input.keys;
  if (ui.input.released || std::find(keys.begin(), keys.end(), vk_escape) != keys.end()) {
    page.preview_enlarged = false;
    ui.repaint = true;
  }
}

}  // namespace

PageKey current_page_key(const ShellState& s) {
  PageKey key{s.nav_index, std::nullopt, 0};
  if (s.device_page) {
    key.device_id = s.device_page->device_id;
    // A device's own page and a page without a device keep their tabs in different fields; the key
    // takes the one in use, so a tab change also counts as a page change.
    key.tab = s.device_page->device_id ? s.device_page->device_tab : s.device_page->selected_tab;
  }
  return key;
}

std::string page_change_line(std::string_view label, const PageKey& key) {
  std::string line = "stran " + std::string(label);
  if (key.device_id) line += " (naprava " + *key.device_id + ", zavihek " + std::to_string(key.tab) + ")";
  return line;
}

std::uint32_t fade_alpha(double elapsed_ms) {
  // Written as a negation so that a NaN also gives 0.
  if (!(elapsed_ms < fade_ms)) return 0;
  const double t = std::max(elapsed_ms, 0.0) / fade_ms;
  // At 0 ms the cover is 0.75, which gives 191; at 120 ms t is 0.5, the cover 0.125 x 0.75 =
  // 0.094, and the alpha 24.
  const double cover = (1 - t) * (1 - t) * (1 - t) * 0.75;
  return static_cast<std::uint32_t>(std::lround(cover * 255));
}

ViewerPlacement viewer_placement(float window_w, float window_h, std::uint32_t width, std::uint32_t height) {
  if (width == 0 || height == 0) return {};
  const float pw = static_cast<float>(width), ph = static_cast<float>(height);
  // The tighter side decides. A 2000 x 1000 picture in a 1032 x 864 window gets min(1000/2000,
  // 800/1000) = 0.5, so it is 1000 x 500 with its left edge at 16 and its top at (864 - 64 - 500)
  // / 2 + 16 = 166.
  const float scale = std::min((window_w - 32) / pw, (window_h - 64) / ph);
  return {(window_w - pw * scale) / 2, (window_h - 64 - ph * scale) / 2 + 16, scale};
}

bool viewer_shown(const ShellState& s) {
  return s.device_page && s.device_page->device.preview_picture && s.device_page->device.preview_enlarged;
}

void end_of_frame(ShellState& s, kit::Ui& ui, Clock::time_point now) {
  page_change(s, ui, now);
  fade(s, ui, now);
  // The exchange empties the text as it is read, so each message becomes one toast and not one per
  // frame.
  if (!s.pending_error.empty()) kit::toast(ui, kit::ToastKind::Error, std::exchange(s.pending_error, std::string()));
  if (s.device_page && !s.device_page->notice.empty())
    kit::toast(ui, kit::ToastKind::Success, std::exchange(s.device_page->notice, std::string()));
  // The network page's message: "!" marks an error.
  if (std::string status = std::exchange(s.network_page.status, std::string()); !status.empty()) {
    if (status.front() == '!') kit::toast(ui, kit::ToastKind::Error, status.substr(1));
    else kit::toast(ui, kit::ToastKind::Success, std::move(status));
  }
  finish_test_dump(s, ui);
  // Drawn after the fade so that its scrim covers the page and the fade alike.
  viewer(s, ui);
}

}  // namespace vv::shell
