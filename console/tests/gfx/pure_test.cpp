// Pure rules of drawing: format-cache keys, the bounded cache, outlines, colour conversion and
// picture size checks.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "gfx/geometry.h"
#include "gfx/image_checks.h"
#include "gfx/lru_cache.h"
#include "gfx/text_style.h"

namespace vv::gfx {

// Sizes are cut down to whole sixteenths: 13.05 x 16 = 208.8 gives 208, while 13.0625 gives
// exactly 209. Negative sizes and NaN become 0, and a size too large for 32 bits stops at the
// maximum.
TEST(TextStyle, SizeSixteenths) {
  struct Case {
    float size;
    std::uint32_t want;
  } cases[] = {
      {13.0f, 208},     {13.05f, 208},   {13.0625f, 209}, {0.0f, 0}, {-4.0f, 0},
      {std::nanf(""), 0}, {1e12f, 0xFFFFFFFFu}, {12.5f, 200},
  };
  for (const Case& c : cases) EXPECT_EQ(size_sixteenths(c.size), c.want) << c.size;
}

TEST(TextStyle, KeyTellsStylesApart) {
  const TextStyle a{13.0f, 400, 0};
  // Both sizes fall into sixteenth 208, so they share one key. The lines below change one property
  // at a time, and each must give another key.
  EXPECT_EQ(text_format_key(a, align_left, false), text_format_key(TextStyle{13.05f, 400, 0}, align_left, false));
  EXPECT_FALSE(text_format_key(a, align_left, false) == text_format_key(TextStyle{13.0f, 600, 0}, align_left, false));
  EXPECT_FALSE(text_format_key(a, align_left, false) == text_format_key(TextStyle{13.0f, 400, 3}, align_left, false));
  EXPECT_FALSE(text_format_key(a, align_left, false) == text_format_key(a, align_right, false));
  EXPECT_FALSE(text_format_key(a, align_left, false) == text_format_key(a, align_left, true));
}

// Hashes a number to itself, which is enough for the few small keys here.
struct IntHash {
  std::size_t operator()(int k) const { return static_cast<std::size_t>(k); }
};

TEST(LruCache, LeastRecentlyUsedGoesFirstWithinBothBounds) {
  // At most 3 entries and a total cost of 100.
  LruCache<int, char, IntHash> c{3, 100};
  lru_put(c, 1, 'a', 10);
  lru_put(c, 2, 'b', 10);
  lru_put(c, 3, 'c', 10);
  // A find counts as a use, so the lookups in this test also change which entry goes next.
  ASSERT_NE(lru_find(c, 1), nullptr);  // 2 is now the least recently used
  lru_put(c, 4, 'd', 10);
  EXPECT_EQ(lru_find(c, 2), nullptr);
  ASSERT_NE(lru_find(c, 1), nullptr);
  EXPECT_EQ(*lru_find(c, 1), 'a');
  EXPECT_EQ(c.cost, 30u);

  lru_put(c, 5, 'e', 85);  // over the cost budget: the least recently used (3, then 4) go until it fits
  // 30 + 85 = 115 is over 100. Dropping 3 leaves 105, dropping 4 leaves 95, which fits, so 1 and 5
  // remain.
  EXPECT_EQ(c.index.size(), 2u);
  EXPECT_EQ(c.cost, 95u);
  EXPECT_EQ(lru_find(c, 3), nullptr);
  EXPECT_EQ(lru_find(c, 4), nullptr);
  ASSERT_NE(lru_find(c, 1), nullptr);
  EXPECT_EQ(*lru_find(c, 1), 'a');
  ASSERT_NE(lru_find(c, 5), nullptr);
  EXPECT_EQ(*lru_find(c, 5), 'e');

  lru_put(c, 5, 'f', 20);  // replaced, its cost counted once
  ASSERT_NE(lru_find(c, 5), nullptr);
  EXPECT_EQ(*lru_find(c, 5), 'f');
  // 95 - 85 + 20 = 30.
  EXPECT_EQ(c.cost, 30u);
  lru_put(c, 6, 'g', 101);  // costlier than the whole budget: not kept
  EXPECT_EQ(lru_find(c, 6), nullptr);
  // The refused entry pushes nothing out: the cost is as before.
  EXPECT_EQ(c.cost, 30u);
  lru_clear(c);
  EXPECT_EQ(lru_find(c, 5), nullptr);
  EXPECT_EQ(c.cost, 0u);
}

TEST(TextStyle, BitmapKeyTellsTextsApart) {
  const TextBitmapKey a{"Računalnik", text_format_key(TextStyle{}, align_left, false), 0xFFFFFFFF, 120, 20};
  TextBitmapKey b = a;
  EXPECT_TRUE(a == b);
  // Equal keys must hash alike or the cache would miss them; unequal keys are told apart by ==, so
  // their hashes are not compared.
  EXPECT_EQ(TextBitmapKeyHash{}(a), TextBitmapKeyHash{}(b));
  b.colour = 0xFF000000;
  EXPECT_FALSE(a == b);
  b = a;
  b.width_px = 121;
  EXPECT_FALSE(a == b);
  b = a;
  b.text = "Računalniki";
  EXPECT_FALSE(a == b);
}

TEST(Geometry, OutlineOnHalfDips) {
  // The edges move in by half a unit on every side: x 10 becomes 10.5, width 100 becomes 99, and
  // the radius drops from 8 to 7.5.
  const Outline o = outline_of(Rect{10, 20, 100, 30}, 8);
  EXPECT_EQ(o.rect, (Rect{10.5f, 20.5f, 99, 29}));
  EXPECT_FLOAT_EQ(o.radius, 7.5f);
  // A rectangle thinner than the inset would get a negative size (0.5 - 1), so width, height and
  // radius stop at 0.
  const Outline thin = outline_of(Rect{0, 0, 0.5f, 0}, 0.25f);
  EXPECT_EQ(thin.rect, (Rect{0.5f, 0.5f, 0, 0}));
  EXPECT_FLOAT_EQ(thin.radius, 0);
}

TEST(Geometry, ColourBytesToFloats) {
  // The bytes are alpha, red, green, blue from the top: 80, FF, 00, 33.
  const Rgba c = rgba(0x80FF0033);
  EXPECT_FLOAT_EQ(c.r, 1.0f);
  EXPECT_FLOAT_EQ(c.g, 0.0f);
  EXPECT_FLOAT_EQ(c.b, 0x33 / 255.0f);
  EXPECT_FLOAT_EQ(c.a, 0x80 / 255.0f);
}

// Two limits apply. 8192 x 4096 is exactly the largest pixel count, so one more row fails, and
// 8193 x 1 fails on its side alone.
TEST(ImageChecks, AnnouncedSizes) {
  struct Case {
    std::uint32_t w, h;
    bool ok;
  } cases[] = {{8192, 4096, true}, {8192, 4097, false}, {0, 10, false}, {10, 0, false},
               {8193, 1, false},   {1, 8192, true},     {1, 1, true}};
  for (const Case& c : cases) EXPECT_EQ(announced_size_ok(c.w, c.h), c.ok) << c.w << "x" << c.h;
}

// Even with the largest max, a side over 16384 is refused, as 16385 x 10 shows. 16384 x 4096 and
// 8192 x 8192 hold the same 67108864 pixels and pass; 16384 x 16384 has four times as many and
// does not.
TEST(ImageChecks, DecodedSizes) {
  struct Case {
    std::uint32_t w, h, max;
    bool ok;
  } cases[] = {
      {1920, 1080, 1920, true},      {1921, 1080, 1920, false},      {16384, 4096, 0xFFFFFFFF, true},
      {16385, 10, 0xFFFFFFFF, false}, {16384, 16384, 0xFFFFFFFF, false}, {8192, 8192, 0xFFFFFFFF, true},
      {0, 5, 0xFFFFFFFF, false},
  };
  for (const Case& c : cases) EXPECT_EQ(decoded_size_ok(c.w, c.h, c.max), c.ok) << c.w << "x" << c.h;
  // Under the session's limits (wall thumbnails): the pixel count is checked too.
  EXPECT_TRUE(decoded_size_ok(8192, 4096, announced_max_side, announced_max_pixels));
  EXPECT_FALSE(decoded_size_ok(8192, 4097, announced_max_side, announced_max_pixels));
  EXPECT_FALSE(decoded_size_ok(8193, 1, announced_max_side, announced_max_pixels));
}

// The buffer needs at least width x height x 4 bytes: 2 x 1 needs 8, and a zero side needs none.
TEST(ImageChecks, PixelBufferLength) {
  EXPECT_TRUE(pixel_buffer_ok(8, 2, 1));
  EXPECT_FALSE(pixel_buffer_ok(7, 2, 1));
  EXPECT_TRUE(pixel_buffer_ok(0, 0, 100));
  EXPECT_FALSE(pixel_buffer_ok(std::numeric_limits<std::size_t>::max() / 2, 0xFFFFFFFF, 0xFFFFFFFF));
  // width x height x 4 = 2^64 wraps to 0 in 64 bits: the check must not.
  EXPECT_FALSE(pixel_buffer_ok(0, 0x80000000u, 0x80000000u));
  EXPECT_FALSE(pixel_buffer_ok(16, 0x80000000u, 0x80000000u));
  EXPECT_FALSE(pixel_buffer_ok(std::numeric_limits<std::size_t>::max(), 0xFFFFFFFF, 0xFFFFFFFF));
  // 4 x (2^31 - 1)^2 is just under 2^64, so the largest 64-bit length covers it.
  EXPECT_TRUE(pixel_buffer_ok(std::numeric_limits<std::size_t>::max(), 0x7FFFFFFF, 0x7FFFFFFF));
  // This needs exactly 2^64 bytes, one more than the largest 64-bit length.
  EXPECT_FALSE(pixel_buffer_ok(std::numeric_limits<std::size_t>::max(), 0x80000000u, 0x80000000u));
}

}  // namespace vv::gfx
