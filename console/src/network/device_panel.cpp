// The side panel of one site device: kind, state, note and addresses, the
// shared name and note, and the ways in (web page, tool ports, a typed port,
// the tunnel address and help when WinBox is missing).
#include <windows.h>

#include <algorithm>
#include <optional>

#include "base/json_fields.h"
#include "gfx/renderer.h"
#include "gfx/text.h"
#include "kit/clipboard.h"
#include "kit/widget_draw.h"
#include "kit/widgets.h"
#include "lan/site_records.h"
#include "lan/tool_texts.h"
#include "network/page_parts.h"
#include "network/page_workers.h"
#include "network/tool_launch.h"
#include "pages/page_clip.h"
#include "present/white_space.h"

namespace vv::network {
namespace {

using json = nlohmann::json;

const gfx::TextStyle label_style{12, 400, 0};
const gfx::TextStyle value_style{13, 400, 0};
const gfx::TextStyle button_text{13, 600, 0};

// A missing, non-array or empty openPorts gives the dash. Otherwise each element is written as
// JSON and joined with a comma and a space, so [80,443] reads "80, 443".
std::string ports_text(const json& device) {
  const json* ports = json_field(device, "openPorts");
  if (!ports || !ports->is_array() || ports->empty()) return "\xE2\x80\x93";  // en dash
  std::string out;
  for (const json& p : *ports) out += (out.empty() ? "" : ", ") + p.dump();
  return out;
}

}  // namespace

// Draws the panel and acts on its buttons in one pass: y runs down the card and each block adds
// its own height. The caller must have checked that selected_device is set and lies inside
// s.devices, because both are used here without a test. Removing a device is handed to the caller
// through request; the other buttons start their work or change s directly.
void draw_device_panel(kit::Ui& ui, NetworkPageState& s, const gfx::Rect& card, const api::Client& client, HWND window,
                       bool manage, std::optional<NetPageRequest>& request, settings::Settings& settings) {
  gfx::Renderer& r = ui.renderer;
  const kit::Palette& p = ui.palette;
  const std::size_t index = *s.selected_device;
  // A copy: a button below may start a fetch, but the list changes only when its answer is applied.
  const json device = s.devices[index];
  kit::panel(ui, card, 14);
  // The turn is swapped for 0, so nothing drawn later scrolls by it too. A turn of -2 at offset 0
  // gives 120; a turn of +1 at offset 30 would give -30 and stops at 0.
  if (ui.input.wheel_y != 0 && gfx::contains(card, ui.input.pointer_x, ui.input.pointer_y))
    s.panel_scroll = std::max(0.0f, s.panel_scroll - std::exchange(ui.input.wheel_y, 0.0f) * 60);
  // Input too: a button scrolled out of the card takes no click meant for the page beside it.
  std::optional<pages::PageClip> clip(std::in_place, ui, card);
  const float x = card.x + 20;
  // The scroll offset is subtracted once, here, and everything placed from y follows. With card.y
  // at 100 and an offset of 60 the icon starts at 60, above the card, and the clip cuts it.
  float y = card.y + 20 - s.panel_scroll;

  gfx::fill_rounded_rect(r, {x, y, 64, 64}, 18, p.accent);
  gfx::draw_text(r, lan::device_kind_icon(json_field_text(device, "kind")), {x, y, 64, 64}, gfx::TextStyle{30, 400, 2},
                 0xFFFFFFFF, gfx::align_center);
  y += 76;
  gfx::draw_text(r, lan::device_display_name(device), {x, y, 280, 24}, gfx::TextStyle{18, 600, 0}, p.text, gfx::align_left);
  y += 26;
  const std::string kind = json_field_text(device, "kind");
  gfx::draw_text(r, kind.empty() ? "naprava" : kind, {x, y, 280, 18}, label_style, p.text_muted, gfx::align_left);
  y += 52;
  // The muted colour is passed for the unknown state, so a device without a boolean online field
  // is not shown as one that is down.
  kit::fill_ellipse(r, x + 5.5f, y + 10, 5.5f, 5.5f, online_colour(p, device, p.text_muted));
  gfx::draw_text(r, lan::online_text(device), {x + 19, y, 261, 20}, gfx::TextStyle{13, 600, 0}, p.text, gfx::align_left);
  y += 30;
  // Trimmed first, so a note of nothing but white space leaves no empty box. y moves inside the
  // branch alone: 82 for the box and 10 for the gap.
  const std::string note = present::trim_white(json_field_text(device, "notes"));
  if (!note.empty()) {
    gfx::fill_rounded_rect(r, {x, y, 280, 82}, 12, p.accent_soft);
    gfx::draw_text(r, "OPOMBA", {x + 12, y + 8, 256, 16}, gfx::TextStyle{10.5f, 600, 0}, p.accent_text, gfx::align_left);
    // The box has a fixed height whatever the length of the note, so the clip cuts the lines that
    // do not fit. Push and pop must stay paired, or the blocks below would be cut to this box as
    // well.
    gfx::push_clip(r, {x + 12, y + 26, 256, 52});
    gfx::draw_paragraph(r, note, x + 12, y + 26, 256, gfx::TextStyle{12.5f, 400, 0}, p.text, 0);
    gfx::pop_clip(r);
    y += 92;
  }
  const std::pair<const char*, std::string> rows[] = {
      {"IP", json_field_text(device, "ip")},
      {"MAC", json_field_text(device, "mac")},
      {"Proizvajalec", json_field_text(device, "vendor")},
      {"Vrata", ports_text(device)},
  };
  for (const auto& [label, value] : rows) {
    gfx::draw_text(r, label, {x, y, 90, 20}, label_style, p.text_muted, gfx::align_left);
    gfx::draw_text(r, value, {x + 90, y, 190, 20}, value_style, p.text, gfx::align_left);
    y += 22;
  }
  y += 14;
  gfx::draw_text(r, "Moje ime in opomba", {x, y, 280, 20}, gfx::TextStyle{14, 600, 0}, p.text, gfx::align_left);
  y += 22;
  gfx::draw_text(r, "Vidijo jo vsi tehniki. Gesel ne pišite sem.", {x, y, 280, 18}, label_style, p.text_muted,
                 gfx::align_left);
  y += 46;
  kit::text_input(ui, "net.name", {x, y, 280, 36}, s.name_edit, "npr. Usmerjevalnik v kleti", false, 12, value_style);
  y += 44;
  kit::text_area(ui, "net.note", {x, y, 280, 90}, s.note_edit);
  y += 98;
  // Enabled with the manage right, no action under way and edits that differ from the device, so
  // an unchanged form sends nothing.
  if (kit::icon_text_button(ui, "net.save", {x, y, 280, 36}, "\xEE\x9D\x8E", "Shrani ime in opombo",
                            kit::ButtonStyle::Primary, button_text,
                            manage && !s.action_rx.busy() &&
                                lan::device_edits_changed(device, s.name_edit, s.note_edit)))
    start_device_save(s, window, client, device);
  y += 42;
  // Nothing is removed here. The request carries the site id, the device id and the display name
  // out of the function; the third field, which holds the site's name in a DeleteSite request,
  // stays empty.
  if (kit::icon_text_button(ui, "net.rm", {x, y, 280, 36}, "\xEE\x9D\x8D", "Odstrani napravo s skice",
                            kit::ButtonStyle::Normal, button_text, manage))
    request = NetPageRequest{NetPageRequest::RemoveDevice, json_field_text(selected_site(s), "id"), {},
                             json_field_text(device, "id"), lan::device_display_name(device)};
  y += 50;
  if (kit::icon_text_button(ui, "net.web", {x, y, 280, 40}, glyph_globe, "Odpri spletni vmesnik",
                            kit::ButtonStyle::Primary, button_text, true))
    start_web_open(s, window, client, device, 0);
  y += 46;
  // The paragraph returns the height it took, so what follows moves down with the wrapped lines.
  y += gfx::draw_paragraph(r, "Stran naprave se odpre v brskalniku prek strežnika: deluje tudi od doma.", x, y, 280,
                           label_style, p.text_muted, 0);
  y += 14;
  // Read once before the loop, so the port buttons and the two typed-port buttons agree within one
  // frame.
  const bool tools_free = !tool_request_pending(s);
  const std::vector<std::int64_t> ports = lan::tool_ports(device);
  if (!ports.empty()) {
    gfx::draw_text(r, "Odpri vrata", {x, y, 280, 20}, gfx::TextStyle{14, 600, 0}, p.text_muted, gfx::align_left);
    y += 26;
    for (const std::int64_t port : ports) {
      const std::string label = lan::tool_port_label(port) + " · " + std::to_string(port);
      // The id is built from the port number and not from the position, so the button for 443
      // stays "net.port443" when other ports appear or go.
      if (kit::styled_button(ui, "net.port" + std::to_string(port), {x, y, 280, 34}, label, kit::ButtonStyle::Normal,
                             button_text, tools_free)) {
        if (lan::is_tunnel_tool_port(port)) start_tunnel_open(s, window, client, device, port);
        else start_web_open(s, window, client, device, port);
      }
      y += 40;
    }
  }
  kit::text_input(ui, "net.custom", {x, y, 128, 34}, s.custom_port, "Druga vrata, npr. 8291", false, 10, value_style);
  // Empty when the text gives no port. Both buttons below dereference typed without a test of
  // their own, so they must stay tied to custom_ok.
  const std::optional<std::int64_t> typed = lan::typed_port(s.custom_port);
  const bool custom_ok = typed && tools_free;
  // Placed from card.x, not x: the field ends at 148, TCP spans 156 to 218 and Splet 224 to 300,
  // the right edge of the 280 wide rows.
  if (kit::styled_button(ui, "net.customtcp", {card.x + 156, y, 62, 34}, "TCP", kit::ButtonStyle::Normal, button_text,
                         custom_ok))
    start_tunnel_open(s, window, client, device, *typed);
  if (kit::styled_button(ui, "net.customweb", {card.x + 224, y, 76, 34}, "Splet", kit::ButtonStyle::Normal,
                         button_text, custom_ok))
    start_web_open(s, window, client, device, *typed);
  y += 46;
  if (!s.tunnel.tunnel_note.empty()) {
    y += 10;
    y += gfx::draw_paragraph(r, s.tunnel.tunnel_note, card.x + 30, y, 260, gfx::TextStyle{13, 600, 0}, p.text, 0) + 24;
  }
  const std::string* device_id = json_field_string(device, "id");
  // The last tunnel may belong to another device, so its address is offered just where the ids
  // match. A device without an id matches no tunnel.
  if (s.last_tunnel && device_id && s.last_tunnel->device_id == *device_id) {
    if (kit::styled_button(ui, "net.copy", {x, y, 280, 34}, "Kopiraj naslov tunela", kit::ButtonStyle::Normal,
                           button_text, true)) {
      (void)kit::clipboard_set_text(s.last_tunnel->address);
      s.status = "Naslov tunela: " + s.last_tunnel->address;
    }
    if (s.winbox_failed) {
      y += 40;
      if (kit::styled_button(ui, "net.winbox.pick", {x, y, 280, 34}, "Izberi WinBox …", kit::ButtonStyle::Normal,
                             button_text, true))
        pick_winbox(s, window, settings);
      y += 40;
      if (kit::styled_button(ui, "net.winbox.download", {x, y, 280, 34}, "Prenesi WinBox pri MikroTiku",
                             kit::ButtonStyle::Normal, button_text, true))
        open_winbox_download_page();
    }
  }
  // The clip ends before the close button, which is placed from card.y and not y, so it stays in
  // the corner and can be clicked however far the panel is scrolled.
  clip.reset();
  if (kit::icon_button(ui, "net.closeside", {card.x + card.w - 44, card.y + 12, 32, 32}, "\xEE\x9C\x91", 12))
    s.selected_device.reset();
}

}  // namespace vv::network
