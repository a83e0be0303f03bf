// The overview tab "Pregled": its frame (the two records it fetches once, the
// screen preview, scrolling, what a press does) and its cards in two columns.
//
// Sections: text blocks and button flows; cards; the tab; the frame.
#include <algorithm>
#include <chrono>
#include <cmath>

#include "base/json_fields.h"
#include "base/utf.h"
#include "device/overview_buttons.h"
#include "device/page_picture.h"
#include "device/page_workers.h"
#include "device/preview_bytes.h"
#include "device/record_texts.h"
#include "device/tab_texts.h"
#include "device_page/device_tabs.h"
#include "gfx/row_cache.h"
#include "gfx/text.h"
#include "kit/widget_draw.h"
#include "kit/widgets.h"
#include "pages/page_clip.h"
#include "pages/page_layout.h"

namespace vv::device_page {
namespace {

using json = nlohmann::json;
using pages::ActionDescriptor;

// Draws a scrolling page of cards in two columns from a device record and acts on what the user
// presses there. Each frame takes finished worker replies into the page state, limits the scroll,
// draws the cards and only then handles the presses. The cards start nothing themselves: they note
// a press in an OverviewOutput, which the frame reads after drawing. The content height measured
// in one frame limits the scroll of the next. Each card is measured before it is drawn, so
// measuring and drawing must use the same widths and the same choice between one row and a
// paragraph.
const gfx::TextStyle card_title{15, 600, 0};
const gfx::TextStyle line_text{13, 400, 0};
const gfx::TextStyle button_label{12.5f, 600, 0};
constexpr float card_gap = 16;
// Several cards write the inner width as w - 36, which is twice this padding; the two have to
// change together.
constexpr float card_pad = 18;
constexpr float button_h = 32;
// A button's height of 32 and a gap of 8.
constexpr float row_step = 40;

// ---- text blocks and button flows ----

// A line that fits on one row is measured and drawn through the renderer's
// caches (width, text bitmap); a wrapped one through its kept paragraph layout.
bool fits_one_row(kit::Ui& ui, std::string_view text, float width) {
  // A measured width of zero or less counts as not fitting, so such text takes the paragraph path.
  const float w = gfx::measure_text_width(ui.renderer, text, line_text);
  return w > 0 && w <= width && text.find('\n') == std::string_view::npos;
}

// The height a line takes up, with 3 below it: one row gives 21, a paragraph 34 high gives 37. A
// paragraph height of zero or less falls back to 21, so the lines after it still move down.
float line_height(kit::Ui& ui, std::string_view text, float width) {
  if (fits_one_row(ui, text, width)) return 21;  // max(one row, 18) + 3
  const float h = gfx::paragraph_height(ui.renderer, text, line_text, width);
  return h > 0 ? std::max(h, 18.0f) + 3 : 21;
}

// Strips every leading mark, so a line of marks alone becomes empty. The result points into the
// caller's string and is valid only as long as that is.
std::string_view without_marks(std::string_view line) {
  while (!line.empty() && line.front() == device::heading_mark) line.remove_prefix(1);
  return line;
}

// A titled card of lines; a line marked as a heading is drawn muted. The card's height.
float draw_text_block(kit::Ui& ui, float x, float y, float w, std::string_view title,
                      const std::vector<std::string>& lines, float extra) {
  const float f = w - 2 * card_pad;
  std::vector<float> heights;
  float total = 0;
  // The heights are summed first because the panel lies under the text and needs its full height
  // before any line is drawn.
  for (const std::string& l : lines) total += heights.emplace_back(line_height(ui, without_marks(l), f));
  // 44 for the title, 14 below the lines, and extra for what the caller draws into the card
  // itself. Two one-row lines without extra give 44 + 42 + 14 = 100.
  const float h = 44 + total + 14 + extra;
  kit::panel(ui, {x, y, w, h}, 14);
  gfx::draw_text(ui.renderer, title, {x + card_pad, y + 12, f, 24}, card_title, ui.palette.text, gfx::align_left);
  float ly = y + 44;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const bool heading = !lines[i].empty() && lines[i].front() == device::heading_mark;
    const std::string_view text = without_marks(lines[i]);
    const std::uint32_t colour = heading ? ui.palette.text_muted : ui.palette.text;
    // The same test as in line_height, on the same text and width, so the drawn form matches the
    // height reserved for it.
    if (fits_one_row(ui, text, f))
      gfx::draw_text(ui.renderer, text, {x + card_pad, ly, f, 18}, line_text, colour, gfx::align_left);
    else
      gfx::draw_paragraph(ui.renderer, text, x + card_pad, ly, f, line_text, colour, 0);
    ly += heights[i];
  }
  return h;
}

float button_width(kit::Ui& ui, std::string_view label) {
  const float w = gfx::measure_text_width(ui.renderer, label, button_label);
  // 14 free on either side of the label; a label that cannot be measured still gets a button 28
  // wide.
  return (w > 0 ? w : 0) + 28;
}

using device::OverviewButton;

// The flow of a card's buttons (pages::wrap_button_bar): left to right, a new row 40 lower when one would pass.
std::size_t flow_slots(kit::Ui& ui, const std::vector<OverviewButton>& buttons, float inner_width,
                       std::vector<float>& widths, std::vector<pages::BarSlot>& slots) {
  widths.clear();
  for (const OverviewButton& b : buttons) widths.push_back(button_width(ui, b.action->label));
  // Counts at least one row, even for an empty list, so a card keeps room for its button row.
  return std::max<std::size_t>(pages::wrap_button_bar(widths, inner_width, 8, slots), 1);
}

// Lets a card learn its height before drawing. draw_flow repeats the same flow, so both must get
// the same left and right edges or the buttons would not match the reserved rows.
std::size_t flow_rows(kit::Ui& ui, const std::vector<OverviewButton>& buttons, float left, float right) {
  std::vector<float> widths;
  std::vector<pages::BarSlot> slots;
  return flow_slots(ui, buttons, right - left, widths, slots);
}

// One overview button: always enabled; a click is its press.
bool overview_button(kit::Ui& ui, const gfx::Rect& r, const OverviewButton& b) {
  const std::uint64_t id = kit::widget_id(b.id);
  const bool clicked = kit::interact(ui, id, r);
  kit::register_focus(ui, id);
  const std::uint32_t colour =
      kit::button_surface(ui, id, r, b.danger ? kit::ButtonStyle::Danger : kit::ButtonStyle::Normal, true);
  gfx::draw_text(ui.renderer, b.action->label, r, button_label, colour, gfx::align_center);
  return clicked;
}

// Leaves pressed alone when nothing was clicked, so a press noted earlier in the frame survives.
void draw_flow(kit::Ui& ui, const std::vector<OverviewButton>& buttons, float left, float right, float top,
               const ActionDescriptor*& pressed) {
  std::vector<float> widths;
  std::vector<pages::BarSlot> slots;
  (void)flow_slots(ui, buttons, right - left, widths, slots);
  for (std::size_t i = 0; i < buttons.size(); ++i) {
    const gfx::Rect r{left + slots[i].x, top + row_step * static_cast<float>(slots[i].line), widths[i], button_h};
    if (overview_button(ui, r, buttons[i])) pressed = buttons[i].action;
  }
}

// ---- cards ----

struct OverviewInput {
  // Null while there is no record yet; the tab then shows only a loading line.
  const json* record;
  const json& wake;
  const json& agent_update;
  const device::PagePicture* picture;
  // A view into a string the caller must keep alive while the tab is drawn, as with the two
  // records held by reference.
  std::string_view caption;
  std::int64_t now_unix;
  gfx::Rect view;  // the tab's clip
};

// Filled in while the cards are drawn and read by the frame afterwards.
struct OverviewOutput {
  float height = 0;
  bool preview_request = false;
  bool picture_click = false;
  const ActionDescriptor* pressed = nullptr;
};

float draw_screen_card(kit::Ui& ui, float x, float y, float w, const OverviewInput& in, OverviewOutput& out) {
  float p = 0, q = 0, scale = 1;
  // A bitmap belongs to the graphics device that made it. One from an earlier device generation is
  // treated as absent, and the card shrinks to its caption.
  const bool picture = in.picture && in.picture->bitmap && in.picture->generation == ui.renderer.device_generation;
  if (picture) {
    p = static_cast<float>(in.picture->width);
    q = static_cast<float>(in.picture->height);
    // Fits the picture into the inner width and a height of 320 without ever enlarging it. In a
    // card 536 wide, 1920 x 1080 gives min(500/1920, 320/1080, 1), about 0.26, so it is drawn
    // about 500 x 281.
    scale = std::min({(w - 36) / p, 320 / q, 1.0f});
  }
  const bool one_row = fits_one_row(ui, in.caption, w - 36);
  const float caption_h = one_row ? 18 : gfx::paragraph_height(ui.renderer, in.caption, line_text, w - 36);
  // Without a picture and with a one-row caption this is 44 + 18 + 3 + 14 = 79. The 12 added for a
  // picture is split into 4 above it and 8 below.
  const float h = 44 + (picture ? q * scale + 12 : 0) + caption_h + 3 + 14;
  kit::panel(ui, {x, y, w, h}, 14);
  gfx::draw_text(ui.renderer, "Zaslon", {x + card_pad, y + 12, 200, 24}, card_title, ui.palette.text, gfx::align_left);
  const std::string_view label = "Predogled zaslona";
  const float bw = button_width(ui, label);
  const gfx::Rect br{x + w - card_pad - bw, y + 8, bw, button_h};
  const std::uint64_t id = kit::widget_id("dev.preview");
  if (kit::interact(ui, id, br)) out.preview_request = true;
  kit::register_focus(ui, id);
  gfx::draw_text(ui.renderer, label, br, button_label, kit::button_surface(ui, id, br, kit::ButtonStyle::Normal, true),
                 gfx::align_center);
  if (picture) {
    const gfx::Rect pr{x + card_pad, y + 48, p * scale, q * scale};
    if (ui.renderer.context && !ui.renderer.dry) {
      gfx::stop_row(ui.renderer);  // the picture is not kept as row data
      const D2D1_RECT_F dest = gfx::to_d2d(pr);
      ui.renderer.context->DrawBitmap(in.picture->bitmap.Get(), &dest, 1.0f, D2D1_INTERPOLATION_MODE_HIGH_QUALITY_CUBIC,
                                      nullptr);
    }
    // The click area stands outside the drawing condition, so it exists even when the bitmap
    // itself is not drawn.
    if (kit::interact(ui, kit::widget_id("dev.shot"), pr)) out.picture_click = true;
  }
  const float caption_y = picture ? y + 56 + q * scale : y + 44;
  if (one_row)
    gfx::draw_text(ui.renderer, in.caption, {x + card_pad, caption_y, w - 36, 18}, line_text, ui.palette.text_muted,
                   gfx::align_left);
  else
    gfx::draw_paragraph(ui.renderer, in.caption, x + card_pad, caption_y, w - 36, line_text, ui.palette.text_muted, 0);
  return h;
}

float draw_remote_card(kit::Ui& ui, float x, float y, float w, OverviewOutput& out) {
  const std::vector<std::string> lines{
      "Lastni oddaljeni zaslon Velostran Vuvi: odpre se ob povezavi, stranka ves čas vidi obvestilo in lahko sejo prekine.",
      std::string(1, device::heading_mark) + "Sličice na sekundo in pretok so prikazani v orodni vrstici okna seje."};
  // The 146 reserves room below the lines for the printer box and the last button row, both placed
  // from the card's bottom edge.
  const float h = draw_text_block(ui, x, y, w, "Oddaljeno namizje", lines, 146);
  // The box starts 8 below the text: the card ends with 14 + 146 = 160 after the lines, and 152 of
  // that is counted back. The box takes 96, the buttons start 10 below it at 106 and end at 138,
  // which leaves 14 to the card's edge.
  const float t = y + h - 152;
  gfx::fill_rounded_rect(ui.renderer, {x + card_pad, t, w - 36, 96}, 8, ui.palette.surface_raised);
  gfx::draw_text(ui.renderer, "Velostran Printer na strankinem računalniku", {x + 28, t + 8, w - 56, 20}, {13, 600, 0},
                 ui.palette.text, gfx::align_left);
  gfx::draw_text(ui.renderer, "Stanje tiskalnika še ni preverjeno.", {x + 28, t + 30, w - 56, 18}, {12, 400, 0},
                 ui.palette.text_muted, gfx::align_left);
  const std::vector<OverviewButton> remote = device::remote_card_buttons();
  // The first button belongs in the printer box and the others in the row beneath, so the order of
  // the list matters.
  const OverviewButton& printer = remote[0];
  if (overview_button(ui, {x + 28, t + 54, button_width(ui, printer.action->label), button_h}, printer))
    out.pressed = printer.action;
  float bx = x + card_pad;
  for (std::size_t i = 1; i < remote.size(); ++i) {
    const float bw = button_width(ui, remote[i].action->label);
    // Only the action pointer is kept. The button list ends with this function, so the actions
    // must outlive it.
    if (overview_button(ui, {bx, t + 106, bw, button_h}, remote[i])) out.pressed = remote[i].action;
    bx += bw + 8;
  }
  return h;
}

float draw_power_card(kit::Ui& ui, float x, float y, float w, OverviewOutput& out) {
  const std::vector<OverviewButton> buttons = device::power_card_buttons();
  const std::size_t rows = flow_rows(ui, buttons, x + card_pad, x + w - card_pad);
  // With two rows the card is 124 high: the last button ends at 44 + 40 + 32 = 116, leaving 8
  // below it.
  const float h = 44 + row_step * static_cast<float>(rows);
  kit::panel(ui, {x, y, w, h}, 14);
  gfx::draw_text(ui.renderer, "Napajanje in seja", {x + card_pad, y + 12, w - 36, 24}, card_title, ui.palette.text,
                 gfx::align_left);
  draw_flow(ui, buttons, x + card_pad, x + w - card_pad, y + 44, out.pressed);
  return h;
}

float draw_agent_card(kit::Ui& ui, float x, float y, float w, const OverviewInput& in, OverviewOutput& out) {
  const std::vector<std::string> lines = device::agent_lines(*in.record, in.agent_update);
  const std::vector<OverviewButton> buttons = device::agent_card_buttons(*in.record);
  const std::size_t rows = flow_rows(ui, buttons, x + card_pad, x + w - card_pad);
  // The block adds its own 14 at the bottom, so with the 6 taken off the card ends 10 below the
  // last button row.
  const float h = draw_text_block(ui, x, y, w, "Agent", lines, row_step * static_cast<float>(rows) - 6);
  float lines_h = 0;
  // draw_text_block returns only the whole height, so the lines are measured again to find where
  // the buttons start. Width and mark stripping must match the block's, or the buttons would slide
  // over the text.
  for (const std::string& l : lines) lines_h += line_height(ui, without_marks(l), w - 36);
  draw_flow(ui, buttons, x + card_pad, x + w - card_pad, y + 50 + lines_h, out.pressed);
  return h;
}

// ---- the tab ----

// A card is drawn as one cached bitmap while it looks as it did (Wine's
// Direct2D pays a large cost per call); one wholly outside the view not at all.
template <class Draw>
float card(kit::Ui& ui, const OverviewInput& in, Draw draw) {
  gfx::begin_block(ui.renderer, in.view);
  // Runs in every frame, as the height it returns places the next card and its clicks are read
  // inside.
  const float h = draw();
  gfx::end_row(ui.renderer);
  return h;
}

OverviewOutput draw_overview_tab(kit::Ui& ui, const gfx::Rect& area, const OverviewInput& in) {
  OverviewOutput out;
  if (!in.record) {
    gfx::draw_text(ui.renderer, "Nalagam …", {area.x + 24, area.y, 200, 24}, line_text, ui.palette.text_muted,
                   gfx::align_left);
    return out;
  }
  // 64 is a margin of 24 on both sides and a gap of 16. An area 1064 wide gives two columns of
  // 500, starting at 24 and 540.
  const float W = (area.w - 64) / 2;
  const float x0 = area.x + 24, x1 = x0 + W + 16;
  float left = area.y;
  // The lambda reads left while the card is drawn, before the sum is added, so the card stands at
  // the old value and the next one below it.
  left += card(ui, in, [&] { return draw_screen_card(ui, x0, left, W, in, out); }) + card_gap;
  left += card(ui, in, [&] {
    return draw_text_block(ui, x0, left, W, "Stanje", device::state_lines(*in.record, in.now_unix), 0);
  }) + card_gap;
  const float hardware_bottom = left + card(ui, in, [&] {
    return draw_text_block(ui, x0, left, W, "Strojna oprema in sistem", device::hardware_lines(*in.record), 0);
  });
  float right = area.y;
  right += card(ui, in, [&] { return draw_remote_card(ui, x1, right, W, out); }) + card_gap;
  right += card(ui, in, [&] { return draw_power_card(ui, x1, right, W, out); }) + card_gap;
  right += card(ui, in, [&] {
    return draw_text_block(ui, x1, right, W, "Prebujanje (Wake-on-LAN)", device::wake_lines(in.wake), 0);
  }) + card_gap;
  const float agent_bottom = right + card(ui, in, [&] { return draw_agent_card(ui, x1, right, W, in, out); });
  // The taller column decides. Taking off area.y cancels the scroll offset already in both
  // bottoms, so the height does not depend on how far the page is scrolled.
  out.height = std::max(hardware_bottom, agent_bottom + 16) - area.y + 8;
  return out;
}

std::int64_t now_unix() {
  return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch()).count();
}

}  // namespace

// ---- the frame ----

void draw_overview_frame(TabFrame& t, const json* record) {
  kit::Ui& ui = t.f.ui;
  device::DevicePageState& s = t.s;
  const gfx::Rect& b = t.body;
  if (ui.input.wheel_y != 0 && gfx::contains(b, ui.input.pointer_x, ui.input.pointer_y)) {
    s.overview_scroll -= 60 * ui.input.wheel_y;
    // The wheel is used up here, so nothing handled later in the frame scrolls with it too.
    ui.input.wheel_y = 0;
  }
  if (!s.overview_loaded) {
    // Set before the workers start, so the two records are asked for once per page state, even if
    // a request fails.
    s.overview_loaded = true;
    start_into(t.f, s.wake_reply, [client = t.f.client, id = t.device_id]() mutable {
      return device::wake_thread(std::move(client), std::move(id));
    });
    start_into(t.f, s.agent_update_reply, [client = t.f.client, id = t.device_id]() mutable {
      return device::agent_update_thread(std::move(client), std::move(id));
    });
  }
  // Both records are extras: a failure leaves the lines of a missing record.
  if (std::optional<api::ApiResult> r = s.wake_reply.take(); r && *r) s.wake_record = std::move(*r).value();
  if (std::optional<api::ApiResult> r = s.agent_update_reply.take(); r && *r) s.agent_update_record = std::move(*r).value();
  // Limited after the wheel and before drawing. Content 900 high in a body of 600 allows 0 to 300;
  // content shorter than the body allows only 0.
  s.overview_scroll = std::min(std::max(s.overview_scroll, 0.0f), std::max(s.overview_height - b.h, 0.0f));
  // Input too: a button scrolled into the strip below the body is not seen there.
  const pages::PageClip clip(ui, b);
  if (std::optional<api::ApiResult> r = s.preview_reply.take()) {
    if (!*r) {
      // A failed reply changes only the caption; a picture from an earlier preview stays.
      s.preview_caption = r->error().message;
    } else {
      std::optional<device::PagePicture> picture;
      if (const auto bytes = device::thumbnail_bytes(r->value())) picture = device::decode_page_picture(ui.renderer, *bytes);
      if (!picture) {
        s.preview_caption = "Slike ni bilo mogoče prikazati.";
      } else {
        s.preview_picture = std::move(*picture);
        s.preview_caption = "Posneto " + device::preview_time_text(r->value()) + " · zabeleženo v dnevniku";
      }
    }
  }
  // A running capture comes before the last caption, and that before the standing hint. The text
  // is held in a local string because the input below only views it.
  const std::string caption = s.preview_reply.busy()        ? std::string("Slikam zaslon …")
                              : !s.preview_caption.empty() ? s.preview_caption
                                                           : std::string("Predogled zaslona se zabeleži v dnevniku.");
  // Static, so the references in the input have a lasting object to bind to while a record is
  // absent.
  static const json null_value;
  const OverviewInput in{record, s.wake_record ? *s.wake_record : null_value,
                         s.agent_update_record ? *s.agent_update_record : null_value,
                         s.preview_picture ? &*s.preview_picture : nullptr, caption, now_unix(), b};
  // The area moves up by the scroll, while the clip and the view passed to the cards stay at the
  // body.
  const OverviewOutput out = draw_overview_tab(ui, {b.x, b.y - s.overview_scroll, b.w, b.h}, in);
  s.overview_height = out.height;
  if (out.picture_click) {
    s.preview_enlarged = true;
    ui.repaint = true;
  }
  if (out.pressed) {
    // This action is handled within the page: it switches to the checks tab and opens the reboot
    // tool there instead of becoming a requested action.
    if (out.pressed->path == "tool:reboot") {
      t.f.s.device_tab = device::checks_tab;
      if (s.views) device::show_safe_reboot_tool(*s.views, t.device_id, t.now);
    } else if (!pages::action_permitted(*out.pressed, t.f.user)) {
      kit::toast(ui, kit::ToastKind::Error, "Za to dejanje nimate pravice.");
    } else {
      t.f.requested = pages::RequestedAction{out.pressed, std::nullopt};
    }
  }
  // A click during a running capture is dropped, so at most one preview is under way.
  if (out.preview_request && !s.preview_reply.busy())
    start_into(t.f, s.preview_reply, [client = t.f.client, id = t.device_id]() mutable {
      return device::screen_preview_thread(std::move(client), std::move(id));
    });
}

}  // namespace vv::device_page
