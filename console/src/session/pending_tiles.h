#pragma once
// The tiles the window has not drawn yet, kept bounded: a tile off the screen
// is never decoded, a message decodes at most one screen's worth, a newer tile
// replaces the older ones it covers, and what still waits stays within two
// screens' worth. Pure.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vv::session {

struct DecodedTile {
  std::vector<std::uint8_t> pixels;  // BGRA premultiplied, width * 4 bytes a row
  std::uint32_t x = 0, y = 0, width = 0, height = 0;
};

struct ScreenSize {
  std::uint32_t width = 0, height = 0;
};

// The largest picture side the window makes a texture for.
inline constexpr std::uint32_t max_picture_side = 8192;
// Tiles decoded from one message and tiles waiting at once: an 8K screen in
// 64-pixel tiles, while each new tile is checked against every waiting one.
inline constexpr std::size_t max_tiles = 16384;

// Wholly inside a screen the window can show (not empty, at most
// max_picture_side a side); the window draws no other tile.
bool tile_on_screen(ScreenSize screen, std::uint32_t x, std::uint32_t y, std::uint32_t width, std::uint32_t height);
std::uint64_t tile_bytes(std::uint32_t width, std::uint32_t height);
// One screen's worth of decoded pixels: what one message may decode.
std::uint64_t tile_budget(ScreenSize screen);

// Appends a message's tiles in order, each dropping the waiting tiles it
// covers. When what waits would pass the byte limit or max_tiles, the oldest
// tiles are dropped and the result is false: the picture misses parts until a
// key frame.
bool add_pending_tiles(std::vector<DecodedTile>& pending, std::vector<DecodedTile> tiles, std::uint64_t limit);

}  // namespace vv::session
