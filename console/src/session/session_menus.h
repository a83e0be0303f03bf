#pragma once
// The toolbar's menus as items: what each holds and which items are checked,
// from the window's state. The commands they carry are numbered here; what a
// command does is the toolbar's. Pure.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kit/table_layout.h"
#include "session/picture_layout.h"

namespace vv::session {

namespace command {
inline constexpr std::uint32_t fit = 1, fill = 2, actual = 3, refresh = 4, transfer_auto = 6, tiles_only = 7,
                               stretch = 9;
inline constexpr std::uint32_t view_only = 10, type_clipboard = 11, drawing = 12, clear_drawing = 13,
                               release_keys = 14, block_input = 15, blank_screen = 16;
inline constexpr std::uint32_t handoff = 30, terminal = 40, full_screen = 41, span = 42;
inline constexpr std::uint32_t send_files = 50, send_copied_files = 51, print = 52, printer_status = 53;
inline constexpr std::uint32_t save_screenshot = 60, copy_screenshot = 61, diagnostics = 62;
inline constexpr std::uint32_t camera = 70, remote_desktop = 71, port_forward = 72, voice = 73;
inline constexpr std::uint32_t quality_base = 200, frame_rate_base = 400, first_monitor = 1000, all_monitors = 1255;
}  // namespace command

struct QualityPreset {
  std::uint32_t command;
  const char* label;
  std::uint8_t quality;
  std::uint8_t frame_rate;
};
inline constexpr std::array<QualityPreset, 3> quality_presets = {{
    {500, "Samodejno (priporočeno)", 100, 60},
    {501, "Najbolj tekoče", 80, 120},
    {502, "Počasna povezava", 50, 30},
}};

struct QualityStep {
  const char* name;
  std::uint8_t quality;
};
inline constexpr std::array<QualityStep, 4> quality_steps = {{
    {"Hitro", 50}, {"Uravnoteženo", 70}, {"Ostro", 90}, {"Največja (100 %)", 100}}};

struct FrameRateStep {
  std::uint8_t rate;  // 0: no limit
  const char* name;
};
inline constexpr std::array<FrameRateStep, 7> frame_rate_steps = {{
    {30, "30 sl./s"}, {60, "60 sl./s"}, {120, "120 sl./s"}, {144, "144 sl./s"},
    {165, "165 sl./s"}, {240, "240 sl./s"}, {0, "Brez omejitve"}}};

kit::MenuItem menu_item(std::string label, std::uint32_t command);
kit::MenuItem menu_item_checked(std::string label, std::uint32_t command, bool checked);
kit::MenuItem menu_separator();

// "Zaslon 1" to "Zaslon n", n the count clamped to 1..255.
std::vector<kit::MenuItem> monitor_menu_items(std::uint64_t count, std::uint8_t selected);

// What the menus show checked.
struct MenuState {
  ScaleMode mode = ScaleMode::Stretch;
  bool full_screen = false;
  bool spanning = false;
  std::uint8_t quality = 100;
  std::uint8_t frame_rate = 60;  // 0: no limit
  bool tiles_only = false;
  bool view_only = false;
  bool drawing = false;
  bool input_blocked = false;
  bool screen_blanked = false;
  bool terminal_pane = false;
  bool camera = false;
  bool voice = false;
  bool handoff_in_menu = false;  // the row had no room for its button
};

std::vector<kit::MenuItem> screen_menu_items(std::uint64_t monitor_count, std::uint8_t selected);
std::vector<kit::MenuItem> view_menu_items(const MenuState& m);
std::vector<kit::MenuItem> input_menu_items(const MenuState& m);
// files: the number of files on the local clipboard, none when it holds none.
std::vector<kit::MenuItem> files_menu_items(std::optional<std::size_t> files);
std::vector<kit::MenuItem> more_menu_items(const MenuState& m);

// What a quality or frame-rate command sets: the preset's, the step's.
std::optional<QualityPreset> preset_of(std::uint32_t command);
std::optional<std::uint8_t> quality_of(std::uint32_t command);
std::optional<std::uint8_t> frame_rate_of(std::uint32_t command);
// The monitor a Screen command selects (255: all); none for other commands.
std::optional<std::uint8_t> monitor_of(std::uint32_t command);

// The floating toolbar's width in full screen, and whether it shows the
// device's name and pill.
float floating_bar_width(float window_width);
bool floating_bar_shows_name(float window_width);
// Whether "Predaj upravljanje" stands in the row: the space left after the
// toggles holds it and "Prekini" with 66 DIPs to spare.
bool handoff_fits(float space_left, float handoff_width, float end_width);

}  // namespace vv::session
