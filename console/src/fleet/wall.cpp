/*
 * Draws the wall anew every frame and handles its input in the same pass. A frame first takes a
 * finished preview, then draws the cards and controls, filters and groups the rows, and lays the
 * tiles out under a clip. WallState carries the search, segment, grouping, thumbnails and the one
 * running preview between frames. A preview is fetched on a worker, and its picture is decoded and
 * stored on a later frame. The row of an opened tile goes back through draw_wall to the page hook,
 * which asks the page engine to open it.
 */
#include "fleet/wall.h"

#include <algorithm>
#include <cmath>

#include "base/json_fields.h"
#include "base/unicode_case.h"
#include "device/agent_command.h"
#include "device/page_picture.h"
#include "gfx/image.h"
#include "gfx/text.h"
#include "hooks/test_hooks.h"
#include "kit/toasts.h"
#include "kit/widgets.h"
#include "records/user.h"
#include "pages/page_clip.h"
#include "pages/page_table.h"
#include "present/value_text.h"
#include "fleet/wall_rules.h"

namespace vv::fleet {
namespace {

const gfx::TextStyle tile_caption{12.5f, 600, 0};

// With this test hook set, visible tiles that have no picture request one without a click.
bool walk_pictures() {
  return hooks::test_hooks()->test_walkpic.has_value();
}

std::string percent_text(double v) { return present::whole_text(v) + " %"; }

// Asks for the worker's reply without waiting, once a frame. The running preview is cleared before
// the result is looked at, so a failed one also lets the next picture be requested.
void take_preview(kit::Ui& ui, WallState& w, pages::PageState& page) {
  if (!w.wall_preview) return;
  std::optional<api::ApiResult> reply = w.wall_preview->reply.take();
  if (!reply) return;
  // Copied out because the reset below destroys the preview that holds it.
  const std::string device_id = w.wall_preview->device_id;
  w.wall_preview.reset();
  if (!*reply) {
    kit::toast(ui, kit::ToastKind::Error, reply->error().message);
    return;
  }
  // The picture gets the limits of the session's pictures.
  std::optional<device::PagePicture> picture;
  if (const std::optional<std::vector<std::uint8_t>> bytes = thumbnail_bytes(reply->value()))
    picture = device::decode_page_picture(ui.renderer, *bytes);
  // A reply without usable bytes and bytes that do not decode both end here; an older thumbnail of
  // the device stays.
  if (!picture) {
    kit::toast(ui, kit::ToastKind::Error, "Slike ni bilo mogoče prikazati.");
    return;
  }
  w.wall_thumbnails[device_id] = std::move(*picture);
  page.status_text = "Sličica zaslona je posneta in zabeležena v dnevniku.";
}

}  // namespace

api::ApiResult fetch_screen_preview(api::Client client, std::string device_id) {
  api::ApiResult r = device::run_agent_command(client, device_id, "screen.preview", nullptr, 30);
  // Gives up the worker's hold on the client before the reply is handed over.
  client.reset();
  return r;
}

// Returns a copy of the opened row, or nothing. The pointers gathered below lead into rows, so
// rows must not change during the call.
std::optional<nlohmann::json> draw_wall(kit::Ui& ui, WallState& w, pages::PageState& page,
                                        const std::vector<nlohmann::json>& rows,
                                        const api::Client& client, const nlohmann::json& user, HWND window,
                                        const gfx::Rect& area) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& pal = ui.palette;
  const float x = area.x, y = area.y, width = area.w, height = area.h;
  take_preview(ui, w, page);
  // The list layout leaves the wheel to its body.
  if (ui.input.wheel_y != 0 && gfx::contains(area, ui.input.pointer_x, ui.input.pointer_y)) {
    // One wheel step is 80 DIPs and a positive step goes towards the top: from 50, a step of 1
    // gives 0, not -30.
    page.page_scroll = std::max(0.0f, page.page_scroll - 80 * ui.input.wheel_y);
    // Marks the wheel as used, so that nothing drawn later scrolls by it too.
    ui.input.wheel_y = 0;
  }
  const std::vector<const nlohmann::json*> distinct = distinct_wall_rows(rows);

  // Summary cards.
  const WallCounts counts = count_wall_rows(distinct);
  const std::pair<const char*, std::string> cards[] = {
      {"Na zvezi", std::to_string(counts.online) + " / " + std::to_string(counts.all)},
      {"Prosi za pomoč", std::to_string(counts.help)},
      {"V seji", std::to_string(counts.session)},
      {"Potrebuje pozornost", std::to_string(counts.attention)}};
  for (int i = 0; i < 4; ++i) {
    // Cards are 140 wide with a gap of 12, hence the step of 152.
    const gfx::Rect card{x + 152.0f * i, y, 140, 76};
    kit::panel(ui, card, 14);
    gfx::stroke_rounded_rect(r, gfx::Rect{card.x - 0.5f, card.y - 0.5f, card.w + 1, card.h + 1}, 15.5f, pal.border);
    gfx::draw_text(r, cards[i].first, gfx::Rect{card.x + 16, card.y + 10, 124, 20}, gfx::TextStyle{12.5f, 400, 0},
                   pal.text_muted, gfx::align_left);
    gfx::draw_text(r, cards[i].second, gfx::Rect{card.x + 16, card.y + 34, 120, 32}, gfx::TextStyle{22, 600, 1},
                   pal.text, gfx::align_left);
  }

  // Controls: grouping switch, segments, search.
  kit::toggle_switch(ui, "wall.group", x + width - 36, y + 97, "", w.wall_by_company);
  const gfx::TextStyle control_text{13, 400, 0};
  const float group_w = gfx::measure_text_width(r, "Po podjetjih", control_text);
  // The row is laid out from the right: switch, its label, the segment box, and the search field
  // in what is left.
  const float group_x = x + width - 58 - group_w;
  gfx::draw_text(r, "Po podjetjih", gfx::Rect{group_x, y + 94, group_w + 2, 26}, control_text, pal.text,
                 gfx::align_left);
  const char* segments[] = {"Vsi", "Na zvezi", "Pomoč / seja", "Težave"};
  const gfx::TextStyle seg_style{13, 600, 0};
  float seg_widths[4], buttons_w = 0;
  for (int i = 0; i < 4; ++i) {
    const float m = gfx::measure_text_width(r, segments[i], seg_style);
    // 16 DIPs of padding on both sides; a measurement that is not positive still leaves a button
    // 32 wide.
    seg_widths[i] = (m > 0 ? m : 0) + 32;
    buttons_w += seg_widths[i];
  }
  // 5 DIPs inside at both ends, 4 between: the buttons plus 22.
  const float box_w = buttons_w + 22;
  const float box_x = group_x - 12 - box_w;
  const gfx::Rect box{box_x, y + 87, box_w, 40};
  gfx::fill_rounded_rect(r, box, 11, pal.surface_raised);
  gfx::stroke_rounded_rect(r, box, 10.5f, pal.border);
  float bx = box_x + 5;
  for (unsigned i = 0; i < 4; ++i) {
    const gfx::Rect b{bx, y + 92, seg_widths[i], 30};
    const std::uint64_t id = kit::widget_id("wall.seg" + std::to_string(i));
    // The click is handled before the fill is drawn, so the new segment is highlighted in this
    // same frame. The rows are filtered further down and follow it at once.
    if (kit::interact(ui, id, b)) w.wall_segment = i;
    kit::register_focus(ui, id);
    if (w.wall_segment == i) gfx::fill_rounded_rect(r, b, 8, pal.control);
    gfx::draw_text(r, segments[i], b, seg_style, w.wall_segment == i ? pal.text : pal.text_muted, gfx::align_center);
    bx += seg_widths[i] + 4;
  }
  // With 400 DIPs left of the box the field is 388 wide, and it does not shrink below 120.
  const float search_w = std::max(120.0f, box_x - x - 12);
  kit::text_input(ui, "wall.search", gfx::Rect{x, y + 88, search_w, 38}, w.wall_search,
                  "Išči računalnik, stranko, podjetje, uporabnika, IP …", false, 12, control_text);
  // Lowered once here, since wall_row_passes expects a lower-case query.
  const std::string query = unicode_lower(w.wall_search);

  // Filter and order.
  std::vector<const nlohmann::json*> shown;
  for (const nlohmann::json* row : distinct)
    if (wall_row_passes(*row, w.wall_segment, query)) shown.push_back(row);
  std::vector<WallGroupRow> grouped;
  if (w.wall_by_company) {
    grouped = group_wall_rows(shown);
    // Puts shown into the grouped order, so that shown[at] and grouped[at] are the same row in the
    // loop below.
    for (std::size_t i = 0; i < grouped.size(); ++i) shown[i] = grouped[i].row;
  }

  gfx::draw_text(r, "Zaslon se nikoli ne prikazuje samodejno: sličica se naredi samo, ko kliknete »Sličica«.",
                 gfx::Rect{x, y + 136, width, 18}, gfx::TextStyle{12, 400, 0}, pal.text_muted, gfx::align_left);
  // Starts below the controls and the hint, and reaches 8 DIPs past both sides. The height stops
  // at zero when the area is shorter than 158.
  const gfx::Rect clip{x - 8, y + 158, width + 16, std::max(0.0f, y + height - (y + 158))};
  gfx::push_clip(r, clip);
  const std::optional<gfx::Rect> old_clip = ui.clip;
  // The renderer's clip and the kit's clip get the same rectangle; both must be restored before
  // returning.
  ui.clip = clip;
  const float top = y + 164 - page.page_scroll;
  std::optional<nlohmann::json> opened;
  if (shown.empty()) {
    gfx::draw_text(r, "Ni računalnikov za ta filter.", gfx::Rect{x, top, width, 20}, gfx::TextStyle{12.5f, 400, 0},
                   pal.text_muted, gfx::align_left);
    // What the formula at the end gives for a wall without tiles: 164 down to the first line plus
    // 12.
    page.content_height = 176;
  } else {
    const WallGrid g = wall_grid(width);
    const bool may_connect = records::has_permission(user, "devices.connect");
    float line_y = top;
    int col = 0;
    // Optional, because an empty key is a real group: the first row must get its header even when
    // it has no company.
    std::optional<std::string> previous_key;
    for (std::size_t at = 0; at < shown.size(); ++at) {
      const nlohmann::json& row = *shown[at];
      if (w.wall_by_company) {
        const std::string& key = grouped[at].key;
        // Keys are compared exactly. Spellings that differ only in case sort as equal and may
        // alternate, and then a header is repeated.
        if (!previous_key || *previous_key != key) {
          // A header starts on a fresh line, so a partly filled line of tiles is closed first.
          if (col > 0) {
            line_y += g.tile_height + 12;
            col = 0;
          }
          gfx::draw_text(r, (key.empty() ? std::string("Brez podjetja") : key) + "  " + std::to_string(grouped[at].count),
                         gfx::Rect{x, line_y + 6, width, 24}, gfx::TextStyle{15, 600, 0}, pal.text, gfx::align_left);
          line_y += 38;
          previous_key = key;
        }
      }
      const float tx = x + (g.tile_width + 12) * static_cast<float>(col), ty = line_y;
      const float T = g.thumb_height, TW = g.tile_width, IW = g.inner_width;
      // A tile wholly above or below the area is neither drawn nor able to start a preview. The
      // column and line still advance after this block, which keeps the content height right.
      if (ty + g.tile_height >= y && ty <= y + height) {
        const std::string id = json_field_text(row, "deviceId");
        const bool online = json_field_flag(row, "online");
        kit::panel(ui, gfx::Rect{tx, ty, TW, g.tile_height}, 14);
        const gfx::Rect pic{tx + 14, ty + 14, IW, T};
        gfx::fill_rounded_rect(r, pic, 10, pal.surface_raised);
        auto thumb = w.wall_thumbnails.find(id);
        if (thumb != w.wall_thumbnails.end() && thumb->second.generation != r.device_generation) {
          // Made on a graphics device that is gone: the tile asks for a new picture instead.
          w.wall_thumbnails.erase(thumb);
          thumb = w.wall_thumbnails.end();
        }
        if (thumb != w.wall_thumbnails.end() && thumb->second.width && thumb->second.height) {
          const device::PagePicture& t = thumb->second;
          // The larger ratio makes the picture cover the whole frame. A 1600 x 1200 picture in a
          // 320 x 180 frame gets max(0.2, 0.15) = 0.2 and becomes 320 x 240; the rounded clip cuts
          // 30 DIPs off the top and the bottom.
          const float scale = std::max(IW / static_cast<float>(t.width), T / static_cast<float>(t.height));
          const float dw = t.width * scale, dh = t.height * scale;
          const D2D1_RECT_F dest{pic.x + (IW - dw) / 2, pic.y + (T - dh) / 2, pic.x + (IW + dw) / 2,
                                 pic.y + (T + dh) / 2};
          gfx::push_rounded_clip(r, pic, 10);
          // A dry renderer goes through the same layout but draws no bitmap.
          if (!r.dry) r.context->DrawBitmap(t.bitmap.Get(), dest, 1.0f, D2D1_BITMAP_INTERPOLATION_MODE_LINEAR);
          gfx::pop_rounded_clip(r);
        } else {
          gfx::draw_text(r, "\xEE\x9F\xB4", gfx::Rect{pic.x, pic.y + T / 2 - 32, IW, 34}, gfx::TextStyle{26, 400, 2},
                         pal.text_muted, gfx::align_center);
          gfx::draw_text(r, json_field_text(row, "osName"), gfx::Rect{pic.x, pic.y + T / 2 + 12, IW, 18},
                         gfx::TextStyle{12, 400, 0}, pal.text_muted, gfx::align_center);
        }
        const WallPill pill = wall_pill(row);
        const gfx::TextStyle pill_text{11.5f, 400, 0};
        // The 38 are 24 in front of the text, for the dot, and 14 behind it.
        const float pill_w = gfx::measure_text_width(r, pill.label, pill_text) + 38;
        const gfx::Rect pill_rect{tx + TW - 14 - pill_w, ty + T + 24, pill_w, 24};
        gfx::fill_rounded_rect(r, pill_rect, 12, pal.surface_raised);
        // Indexed by WallPill::colour, so the order must match the numbers wall_pill returns.
        const std::uint32_t dots[] = {pal.danger, pal.accent_text, pal.success, pal.border_strong};
        gfx::fill_rounded_rect(r, gfx::Rect{pill_rect.x + 10, pill_rect.y + 8, 8, 8}, 4, dots[pill.colour]);
        gfx::draw_text(r, pill.label, gfx::Rect{pill_rect.x + 24, pill_rect.y, pill_w - 24, 24}, pill_text, pal.text,
                       gfx::align_left);
        const float name_w = IW - pill_w - 8;
        gfx::draw_text(r, json_field_text(row, "deviceName"), gfx::Rect{tx + 14, ty + T + 24, name_w, 22},
                       gfx::TextStyle{14, 600, 0}, pal.text, gfx::align_left);
        std::string org = json_field_text(row, "customerName");
        const std::string company = json_field_text(row, "companyName");
        // The separator appears only when both names are present.
        if (!company.empty()) org = org.empty() ? company : org + " · " + company;
        gfx::draw_text(r, org, gfx::Rect{tx + 14, ty + T + 46, name_w, 18}, gfx::TextStyle{12, 400, 0}, pal.text_muted,
                       gfx::align_left);
        gfx::draw_text(r, wall_user_line(row), gfx::Rect{tx + 14, ty + T + 74, IW, 20}, gfx::TextStyle{13, 400, 0},
                       pal.text, gfx::align_left);
        if (online) {
          const std::pair<const char*, const char*> bars[] = {{"CPU", "cpu"}, {"RAM", "ram"}};
          for (int b = 0; b < 2; ++b) {
            const float by = ty + T + 104 + 24.0f * b;
            // A missing reading is drawn as zero.
            const double value = json_field_number(row, bars[b].second).value_or(0);
            gfx::draw_text(r, bars[b].first, gfx::Rect{tx + 14, by, 40, 20}, gfx::TextStyle{12, 400, 0},
                           pal.text_muted, gfx::align_left);
            const float bar_w = IW - 84;
            gfx::fill_rounded_rect(r, gfx::Rect{tx + 54, by + 7, bar_w, 6}, 3, pal.border);
            // The clamp keeps the bar inside its track: 45 fills 90 of 200 DIPs, and 130 fills all
            // 200 while the text is made from the unclamped value.
            const float fill = bar_w * static_cast<float>(std::clamp(value / 100.0, 0.0, 1.0));
            if (fill > 0) gfx::fill_rounded_rect(r, gfx::Rect{tx + 54, by + 7, fill, 6}, 3, pal.accent);
            gfx::draw_text(r, percent_text(value), gfx::Rect{tx + TW - 14 - 44, by, 44, 20},
                           gfx::TextStyle{12, 400, 0}, pal.text_muted, gfx::align_right);
          }
        }
        const float by = ty + g.tile_height - 44;
        // wall_preview is shared by all tiles, so one running preview disables this button on each
        // of them.
        const bool pic_enabled = online && may_connect && !w.wall_preview;
        bool started = false;
        const bool want_pic = kit::styled_button(ui, "wall.pic." + id, gfx::Rect{tx + TW - 94 - 70, by, 70, 30}, "Sličica",
                                            kit::ButtonStyle::Normal, tile_caption, pic_enabled);
        if (pic_enabled && (want_pic || (walk_pictures() && !w.wall_thumbnails.count(id)))) {
          WallPreview preview{id, {}};
          // The lambda copies the client and id because the worker runs on after this frame.
          if (const Status begun = start_request(preview.reply, window, [client, id]() mutable {
                return fetch_screen_preview(std::move(client), id);
              });
              begun) {
            // Stored only after a successful start; a failed one leaves wall_preview empty and the
            // buttons usable.
            w.wall_preview = std::move(preview);
            started = true;
          } else {
            // The status line keeps it; only a click adds a toast, so the walk does not repeat one every frame.
            page.status_text = begun.error().message;
            if (want_pic) kit::toast(ui, kit::ToastKind::Error, begun.error().message);
          }
        }
        if (kit::styled_button(ui, "wall.open." + id, gfx::Rect{tx + TW - 14 - 70, by, 70, 30}, "Odpri",
                          kit::ButtonStyle::Primary, tile_caption, true))
          opened = row;
        const std::uint64_t tile_id = kit::widget_id("wall.c." + id);
        // The area that opens the tile ends 52 above its bottom, 8 above the buttons, so a button
        // click does not count twice. A tile that has just started a picture is not opened by this
        // test in the same frame.
        if (!started && kit::interact(ui, tile_id, gfx::Rect{tx, ty, TW, g.tile_height - 52})) opened = row;
      }
      if (++col >= g.columns) {
        col = 0;
        line_y += g.tile_height + 12;
      }
    }
    // A last line that is only partly filled still takes its full height.
    const float next_line = col > 0 ? line_y + g.tile_height + 12 : line_y;
    // line_y already has the scroll subtracted, so it is added back and the height does not depend
    // on the scroll position. With y 0, scroll 100 and one line of 382, next_line is 64 + 394 =
    // 458 and the height 570.
    page.content_height = next_line + page.page_scroll - y + 12;
  }
  ui.clip = old_clip;
  gfx::pop_clip(r);
  return opened;
}

// The hook keeps a reference to state, which must therefore outlive the returned hooks.
pages::PageHooks wall_page_hooks(WallState& state) {
  pages::PageHooks h;
  h.list_body = [&state](pages::PageFrame& f, float top) {
    // The body gets at least 80 DIPs of height, even when top is near or below the end of the
    // area.
    const gfx::Rect r{f.left, top, f.right - f.left, std::max(f.area.y + f.area.h - top, 80.0f)};
    // When the list's own state is drawn instead, the wall is skipped for this frame and a
    // finished preview waits.
    if (pages::draw_first_list_state(f, r)) return r.y + r.h;
    if (std::optional<nlohmann::json> opened =
            draw_wall(f.ui, state, f.s, *f.s.tab_lists[0], f.client, f.user, f.ui.renderer.window, r))
      pages::request_open_computer(f, std::move(*opened));
    // Read after draw_wall, which sets content_height for this frame.
    return top + f.s.content_height;
  };
  h.status_line = true;
  return h;
}

}  // namespace vv::fleet
