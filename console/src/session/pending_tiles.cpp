/*
 * Decides which decoded tiles wait for drawing and how large a tile or a message may be. Sizes are
 * worked out in 64 bits, so that position plus width cannot wrap round and pass a test.
 * add_pending_tiles keeps the waiting list in arrival order, which matters because later tiles
 * belong on top of earlier ones they partly overlap.
 */
#include "session/pending_tiles.h"

#include <algorithm>

namespace vv::session {
namespace {

bool covers(const DecodedTile& outer, const DecodedTile& inner) {
  // Equal rectangles count as covered, so a fresh tile at the same place replaces the old one.
  return inner.x >= outer.x && inner.y >= outer.y &&
         std::uint64_t{inner.x} + inner.width <= std::uint64_t{outer.x} + outer.width &&
         std::uint64_t{inner.y} + inner.height <= std::uint64_t{outer.y} + outer.height;
}

std::uint64_t pixel_bytes(const std::vector<DecodedTile>& tiles) {
  std::uint64_t sum = 0;
  for (const DecodedTile& t : tiles) sum += t.pixels.size();
  return sum;
}

}  // namespace

bool tile_on_screen(ScreenSize screen, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height) {
  if (screen.width == 0 || screen.height == 0 || screen.width > max_picture_side || screen.height > max_picture_side)
    return false;
  if (width == 0 || height == 0) return false;
  return std::uint64_t{x} + width <= screen.width && std::uint64_t{y} + height <= screen.height;
}

// Four bytes a pixel: a 64 x 64 tile takes 16384.
std::uint64_t tile_bytes(std::uint32_t width, std::uint32_t height) { return std::uint64_t{width} * height * 4; }

std::uint64_t tile_budget(ScreenSize screen) { return tile_bytes(screen.width, screen.height); }

bool add_pending_tiles(std::vector<DecodedTile>& pending, std::vector<DecodedTile> tiles, std::uint64_t limit) {
  bool whole = true;
  for (DecodedTile& tile : tiles) {
    // Earlier tiles of the same message are in the list by now and can be dropped too.
    std::erase_if(pending, [&](const DecodedTile& p) { return covers(tile, p); });
    pending.push_back(std::move(tile));
  }
  // The oldest go first; one erase keeps this linear.
  std::uint64_t waiting = pixel_bytes(pending);
  std::size_t drop = 0;
  // With a limit of 100 and waiting tiles of 40, 40 and 40 bytes, one is dropped and 80 remain. A
  // single tile above the limit is dropped as well, which leaves the list empty.
  while (drop < pending.size() && (waiting > limit || pending.size() - drop > max_tiles)) {
    waiting -= pending[drop].pixels.size();
    ++drop;
  }
  if (drop != 0) {
    pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(drop));
    whole = false;
  }
  return whole;
}

}  // namespace vv::session
