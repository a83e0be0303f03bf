// The session picture's place in the window from the agent's screen size and
// the window's size and DPI, and the bounds of the undrawn tiles from the
// agent's tile rectangles.
#include <cmath>
#include <vector>

#include "fuzz_input.h"
#include "session/pending_tiles.h"
#include "session/picture_layout.h"

using namespace vv;

namespace {

bool sane(float v, float lo, float hi) { return std::isfinite(v) && v >= lo && v <= hi; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::Reader in(data, size);
  session::LayoutInput l;
  l.client_width = in.take<float>();
  l.client_height = in.take<float>();
  l.dpi = in.take<float>();
  const auto flags = in.take<std::uint8_t>();
  l.full_screen = flags & 1;
  l.toolbar_folded = flags & 2;
  l.pane_open = flags & 4;
  l.toolbar_shown = flags & 8;
  l.mode = static_cast<session::ScaleMode>((flags >> 4) & 3);
  l.picture_width = in.take<std::uint16_t>();
  l.picture_height = in.take<std::uint16_t>();
  l.pointer_x = in.take<float>();
  l.pointer_y = in.take<float>();
  const session::PictureLayout out = session::lay_out_picture(l);

  // Fit keeps the picture's shape and stays inside the area, at any DPI.
  if (l.mode == session::ScaleMode::Fit && l.picture_width && l.picture_height && sane(l.client_width, 1, 20000) &&
      sane(l.client_height, 1, 20000) && sane(l.dpi, 24, 960) && out.area_height >= 1) {
    const double w = l.picture_width, h = l.picture_height;
    fuzz::require(out.width <= out.area_width + 0.5f && out.height <= out.area_height + 0.5f, "fit stays inside");
    // Each side is rounded down once: the shape is off by at most a pixel a side.
    fuzz::require(std::fabs(out.width * h - out.height * w) <= w + h, "fit keeps the aspect");
  }

  // Tiles: only rectangles on the screen count, and what waits stays bounded.
  const session::ScreenSize screen{in.take<std::uint16_t>() % 300u, in.take<std::uint16_t>() % 300u};
  std::vector<session::DecodedTile> pending;
  const std::uint64_t limit = 2 * session::tile_budget(screen);
  for (int round = 0; round < 4; ++round) {
    std::vector<session::DecodedTile> tiles;
    for (int n = in.take<std::uint8_t>() % 16; n > 0; --n) {
      const auto x = in.take<std::uint32_t>(), y = in.take<std::uint32_t>();
      const auto w = in.take<std::uint16_t>() % 512u, h = in.take<std::uint16_t>() % 512u;
      if (!session::tile_on_screen(screen, x, y, w, h)) continue;
      fuzz::require(std::uint64_t{x} + w <= screen.width && std::uint64_t{y} + h <= screen.height, "on the screen");
      tiles.push_back(session::DecodedTile{std::vector<std::uint8_t>(session::tile_bytes(w, h)), x, y, w, h});
    }
    (void)session::add_pending_tiles(pending, std::move(tiles), limit);
    std::uint64_t bytes = 0;
    for (const auto& t : pending) bytes += t.pixels.size();
    fuzz::require(bytes <= limit && pending.size() <= session::max_tiles, "waiting tiles bounded");
  }
  return 0;
}
