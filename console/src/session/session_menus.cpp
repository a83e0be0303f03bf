/*
 * Builds the toolbar's menus from a snapshot of the window's state and translates chosen command
 * numbers back into settings. The quality, frame-rate and monitor items carry a base number plus
 * their value, and the lookup functions undo that sum, so both directions must use the same tables
 * and bases. The last functions decide from widths alone what fits in the bars. Nothing is
 * remembered between calls, so a menu has to be built again once the state changes.
 */
#include "session/session_menus.h"

#include <algorithm>

namespace vv::session {

kit::MenuItem menu_item(std::string label, std::uint32_t command) { return {std::move(label), command, false}; }

kit::MenuItem menu_item_checked(std::string label, std::uint32_t command, bool checked) {
  return {std::move(label), command, checked};
}

// An item with all its members at their defaults stands for the separator, so an ordinary item
// needs a label or a command to differ from it.
kit::MenuItem menu_separator() { return {}; }

std::vector<kit::MenuItem> monitor_menu_items(std::uint64_t count, std::uint8_t selected) {
  // A count of 0 still gives one row. The cap of 255 makes 1254 the highest monitor command, one
  // below all_monitors.
  const std::uint64_t n = std::clamp<std::uint64_t>(count, 1, 255);
  std::vector<kit::MenuItem> items;
  // Labels count from 1, commands and selected from 0: selected 1 checks "Zaslon 2", which carries
  // command 1001.
  for (std::uint64_t i = 0; i < n; ++i)
    items.push_back(menu_item_checked("Zaslon " + std::to_string(i + 1),
                                      command::first_monitor + static_cast<std::uint32_t>(i), i == selected));
  return items;
}

std::vector<kit::MenuItem> screen_menu_items(std::uint64_t monitor_count, std::uint8_t selected) {
  auto items = monitor_menu_items(monitor_count, selected);
  // Offered from two monitors on. The value 255 cannot also check a single monitor, whose indexes
  // end at 254.
  if (monitor_count >= 2) items.push_back(menu_item_checked("Vsi zasloni", command::all_monitors, selected == 255));
  return items;
}

// The full-screen item gives way while spanning, so at most one of the two window items is checked
// even when both flags are set.
std::vector<kit::MenuItem> view_menu_items(const MenuState& m) {
  std::vector<kit::MenuItem> items = {
      menu_item_checked("Prilagodi oknu", command::fit, m.mode == ScaleMode::Fit),
      menu_item_checked("Zapolni okno (obreži robove)", command::fill, m.mode == ScaleMode::Fill),
      menu_item_checked("Zapolni okno (raztegni)", command::stretch, m.mode == ScaleMode::Stretch),
      menu_item_checked("Prava velikost (1:1)", command::actual, m.mode == ScaleMode::Actual),
      menu_separator(),
      menu_item_checked("Celozaslonsko (F11)", command::full_screen, m.full_screen && !m.spanning),
      menu_item_checked("Čez vse moje zaslone", command::span, m.spanning),
      menu_separator()};
  // A preset is checked only when both of its values match. Quality 100 with rate 60 therefore
  // checks the first preset and also the single steps for 100 and 60 below; 100 with 30 checks no
  // preset.
  for (const QualityPreset& p : quality_presets)
    items.push_back(menu_item_checked(p.label, p.command, m.quality == p.quality && m.frame_rate == p.frame_rate));
  items.push_back(menu_separator());
  // The command is the base plus the percentage, 270 for quality 70, and quality_of relies on that
  // sum.
  for (const QualityStep& q : quality_steps)
    items.push_back(menu_item_checked(std::string("Kakovost: ") + q.name, command::quality_base + q.quality,
                                      m.quality == q.quality));
  items.push_back(menu_separator());
  // Rates give 400 for no limit up to 640 for 240. A new step must avoid rates 100 to 102, whose
  // sums 500 to 502 are the presets' commands.
  for (const FrameRateStep& f : frame_rate_steps)
    items.push_back(menu_item_checked(std::string("Hitrost: ") + f.name, command::frame_rate_base + f.rate,
                                      m.frame_rate == f.rate));
  items.push_back(menu_separator());
  items.push_back(menu_item_checked("Prenos: samodejno (priporočeno)", command::transfer_auto, !m.tiles_only));
  items.push_back(menu_item_checked("Prenos: samo ploščice", command::tiles_only, m.tiles_only));
  items.push_back(menu_separator());
  items.push_back(menu_item("Osveži sliko", command::refresh));
  return items;
}

std::vector<kit::MenuItem> input_menu_items(const MenuState& m) {
  return {menu_item_checked("Samo ogled", command::view_only, m.view_only),
          menu_item("Odtipkaj odložišče", command::type_clipboard),
          menu_separator(),
          menu_item_checked("Riši po zaslonu stranke", command::drawing, m.drawing),
          menu_item("Počisti risbo", command::clear_drawing),
          menu_separator(),
          menu_item("Sprosti tipke in miško", command::release_keys),
          menu_item_checked("Blokiraj fizični vnos stranke", command::block_input, m.input_blocked),
          menu_item_checked("Zatemni zaslon stranke", command::blank_screen, m.screen_blanked)};
}

// No value and a value of 0 differ: none gives the text about the clipboard, 0 would show "(0)".
// The command is the same either way, so its handler has to cope with an empty clipboard.
std::vector<kit::MenuItem> files_menu_items(std::optional<std::size_t> files) {
  return {menu_item("Pošlji datoteke na namizje stranke …", command::send_files),
          menu_item(files ? "Pošlji kopirane datoteke (" + std::to_string(*files) + ") na namizje stranke"
                          : std::string("Pošlji kopirane datoteke (v odložišču ni datotek)"),
                    command::send_copied_files),
          menu_separator(),
          menu_item("Natisni dokument pri stranki …", command::print),
          menu_item("Preveri in popravi »Velostran Printer« pri stranki", command::printer_status)};
}

std::vector<kit::MenuItem> more_menu_items(const MenuState& m) {
  std::vector<kit::MenuItem> items = {
      menu_item_checked("Ukazni poziv", command::terminal, m.terminal_pane),
      menu_item_checked("Kamera stranke", command::camera, m.camera),
      menu_item_checked("Pogovor s stranko (mikrofon)", command::voice, m.voice),
      menu_separator(),
      menu_item("Oddaljeno namizje (RDP) tega računalnika", command::remote_desktop),
      menu_item("Posreduj vrata …", command::port_forward)};
  // These two entries move the later ones down, so a choice has to be recognised by its command,
  // not by its position.
  if (m.handoff_in_menu) {
    items.push_back(menu_separator());
    items.push_back(menu_item("Predaj upravljanje …", command::handoff));
  }
  items.push_back(menu_separator());
  items.push_back(menu_item("Shrani sliko zaslona (PNG) …", command::save_screenshot));
  items.push_back(menu_item("Kopiraj sliko zaslona", command::copy_screenshot));
  items.push_back(menu_separator());
  items.push_back(menu_item("Diagnostika povezave …", command::diagnostics));
  return items;
}

std::optional<QualityPreset> preset_of(std::uint32_t command) {
  for (const QualityPreset& p : quality_presets)
    if (p.command == command) return p;
  return std::nullopt;
}

// Only the listed steps are recognised: 270 gives 70, while 260 gives none although it lies
// between two steps.
std::optional<std::uint8_t> quality_of(std::uint32_t command) {
  for (const QualityStep& q : quality_steps)
    if (command::quality_base + q.quality == command) return q.quality;
  return std::nullopt;
}

// Command 400 gives a present value of 0, which means no limit, so callers must test for presence
// and not for a nonzero rate.
std::optional<std::uint8_t> frame_rate_of(std::uint32_t command) {
  for (const FrameRateStep& f : frame_rate_steps)
    if (command::frame_rate_base + f.rate == command) return f.rate;
  return std::nullopt;
}

// The commands are contiguous, so the subtraction fits a byte: 1000 gives 0, 1254 gives 254 and
// 1255 gives 255, the mark for all monitors.
std::optional<std::uint8_t> monitor_of(std::uint32_t command) {
  if (command >= command::first_monitor && command <= command::all_monitors)
    return static_cast<std::uint8_t>(command - command::first_monitor);
  return std::nullopt;
}

// The bar leaves 24 free in total until it reaches its cap: a window of 800 gives 776, 1200 gives
// 980, 1260 gives 1236 and 1920 gives 1240. The cap follows the same test that shows the name, so
// the wider bar comes with the content that needs it.
float floating_bar_width(float window_width) {
  return std::min(window_width - 24, floating_bar_shows_name(window_width) ? 1240.0f : 980.0f);
}

bool floating_bar_shows_name(float window_width) { return window_width >= 1260; }

// Widths of 150 and 90 need 306 of space; exactly 306 still fits.
bool handoff_fits(float space_left, float handoff_width, float end_width) {
  return space_left >= handoff_width + end_width + 66;
}

}  // namespace vv::session
