#pragma once
// The parts of the network page drawn in their own files.
#include <windows.h>

#include <optional>
#include <string_view>

#include "api/api.h"
#include "gfx/geometry.h"
#include "kit/ui.h"
#include "network/page_state.h"
#include "settings/settings.h"

namespace vv::network {

// The sketch card's content and its zoom, pan and picking.
void draw_sketch(kit::Ui& ui, NetworkPageState& s, const gfx::Rect& card, std::string_view query);
// The side panel of the selected device.
void draw_device_panel(kit::Ui& ui, NetworkPageState& s, const gfx::Rect& card, const api::Client& client,
                       HWND window, bool manage, std::optional<NetPageRequest>& request, settings::Settings& settings);

// Shared drawing bits.
std::uint32_t online_colour(const kit::Palette& p, const nlohmann::json& device, std::uint32_t unknown);
inline constexpr const char* glyph_network = "\xEE\xA5\xA8";  // U+E968
inline constexpr const char* glyph_globe = "\xEE\x9D\xB4";    // U+E774

}  // namespace vv::network
