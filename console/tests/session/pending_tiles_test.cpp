// The bounds of the undrawn tiles: the screen decides which tiles count, a
// covering tile replaces older ones, and the oldest go when too much waits.
#include <gtest/gtest.h>

#include "session/pending_tiles.h"

namespace vv::session {
namespace {

DecodedTile tile(std::uint32_t x, std::uint32_t y, std::uint32_t w, std::uint32_t h) {
  return DecodedTile{std::vector<std::uint8_t>(std::size_t{w} * h * 4), x, y, w, h};
}

std::vector<std::uint32_t> xs(const std::vector<DecodedTile>& tiles) {
  std::vector<std::uint32_t> out;
  for (const auto& t : tiles) out.push_back(t.x);
  return out;
}

TEST(PendingTiles, OnlyTilesWhollyOnAShowableScreenCount) {
  const struct {
    ScreenSize screen;
    std::uint32_t x, y, w, h;
    bool on;
  } cases[] = {
      {{1920, 1080}, 0, 0, 1920, 1080, true},   {{1920, 1080}, 1904, 1064, 16, 16, true},
      {{1920, 1080}, 1905, 0, 16, 16, false},   {{1920, 1080}, 0, 1065, 16, 16, false},
      {{1920, 1080}, 0xFFFFFFF0u, 0, 32, 1, false}, {{1920, 1080}, 0, 0, 0, 16, false},
      {{0, 0}, 0, 0, 1, 1, false},              {{8192, 8192}, 0, 0, 8192, 8192, true},
      {{8193, 100}, 0, 0, 1, 1, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(tile_on_screen(c.screen, c.x, c.y, c.w, c.h), c.on) << c.x << "," << c.y << " " << c.w << "x" << c.h;
  EXPECT_EQ(tile_budget({1920, 1080}), 1920ull * 1080 * 4);
}

TEST(PendingTiles, CoveredTilesGoAndTheOldestGoBeyondTheLimit) {
  std::vector<DecodedTile> pending;
  std::vector<DecodedTile> first;
  first.push_back(tile(0, 0, 8, 8));
  first.push_back(tile(8, 0, 8, 8));
  first.push_back(tile(100, 0, 8, 8));
  EXPECT_TRUE(add_pending_tiles(pending, std::move(first), 1 << 20));
  std::vector<DecodedTile> cover;
  cover.push_back(tile(0, 0, 16, 16));  // covers the first two, not the third
  cover.push_back(tile(4, 4, 4, 4));    // inside the tile just added: that one stays
  EXPECT_TRUE(add_pending_tiles(pending, std::move(cover), 1 << 20));
  EXPECT_EQ(xs(pending), (std::vector<std::uint32_t>{100, 0, 4}));

  // Room for 3 tiles of 8 x 8: a message of two more drops the two oldest.
  const std::uint64_t limit = 3 * 8 * 8 * 4;
  std::vector<DecodedTile> small;
  small.push_back(tile(200, 0, 8, 8));
  small.push_back(tile(300, 0, 8, 8));
  pending.clear();
  pending.push_back(tile(0, 0, 8, 8));
  pending.push_back(tile(10, 0, 8, 8));
  pending.push_back(tile(20, 0, 8, 8));
  EXPECT_FALSE(add_pending_tiles(pending, std::move(small), limit));
  EXPECT_EQ(xs(pending), (std::vector<std::uint32_t>{20, 200, 300}));

  // The count is bounded too, however small the tiles.
  std::vector<DecodedTile> many;
  for (std::uint32_t i = 0; i < max_tiles + 10; ++i) many.push_back(tile(i, 1, 1, 1));
  pending.clear();
  EXPECT_FALSE(add_pending_tiles(pending, std::move(many), 1ull << 40));
  ASSERT_EQ(pending.size(), max_tiles);
  EXPECT_EQ(pending.front().x, 10u);
}

}  // namespace
}  // namespace vv::session
