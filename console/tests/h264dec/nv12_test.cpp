// The output-type arithmetic and the plane copy in tables.
#include <gtest/gtest.h>

#include <limits>

#include "h264dec/nv12.h"

namespace vv::h264dec {
namespace {

TEST(Nv12Rules, StrideFallsBackToWidth) {
  struct Case {
    std::optional<std::int32_t> stride;
    std::uint64_t expected;
  } cases[] = {{std::nullopt, 1920}, {0, 1920}, {-1920, 1920}, {-1, 1920}, {2048, 2048}, {1920, 1920}};
  for (const Case& c : cases) EXPECT_EQ(stride_or_width(c.stride, 1920), c.expected);
}

TEST(Nv12Rules, VisibleSizeFollowsTheAperture) {
  struct Case {
    std::optional<std::int32_t> w, h;
    std::uint64_t vw, vh;
  } cases[] = {
      {1366, 767, 1366, 767},          // cut to the aperture
      {4000, 3000, 1376, 768},         // larger than the frame: the frame size
      {0, 767, 1376, 768},             // a zero side is ignored
      {1366, -5, 1376, 768},           // so is a negative one
      {std::nullopt, std::nullopt, 1376, 768},
  };
  for (const Case& c : cases) {
    const VisibleSize v = visible_size(1376, 768, c.w, c.h);
    EXPECT_EQ(v.width, c.vw);
    EXPECT_EQ(v.height, c.vh);
  }
}

TEST(Nv12Rules, OutputBufferIsAtLeastOnePicture) {
  EXPECT_EQ(output_buffer_size(0, 1920, 1088), 1920u * 1088 * 3 / 2);
  EXPECT_EQ(output_buffer_size(10'000'000, 1920, 1088), 10'000'000u);
  EXPECT_EQ(output_buffer_size(0, 0, 0), 1u);
  EXPECT_EQ(nv12_bytes(std::numeric_limits<std::uint64_t>::max(), 2), std::numeric_limits<std::uint64_t>::max());
}

// A buffer whose byte at (row, column) of the luma plane is row * 16 + column,
// and whose chroma plane holds 200 + row.
std::vector<std::uint8_t> planes(std::uint64_t pitch, std::uint64_t rows) {
  std::vector<std::uint8_t> b(pitch * rows * 3 / 2);
  for (std::uint64_t r = 0; r < rows; ++r)
    for (std::uint64_t c = 0; c < pitch; ++c) b[r * pitch + c] = static_cast<std::uint8_t>(r * 16 + c);
  for (std::uint64_t r = 0; r < rows / 2; ++r)
    for (std::uint64_t c = 0; c < pitch; ++c) b[pitch * rows + r * pitch + c] = static_cast<std::uint8_t>(200 + r);
  return b;
}

TEST(Nv12Copy, PacksTheVisiblePictureWithoutPadding) {
  const auto b = planes(16, 8);
  Nv12Frame f;
  ASSERT_TRUE(copy_nv12_planes(b.data(), b.size(), 16, 8, 7, 7, f));  // 7 x 7 visible: 6 x 6
  EXPECT_EQ(f.width, 6u);
  EXPECT_EQ(f.height, 6u);
  ASSERT_EQ(f.luma.size(), 36u);
  ASSERT_EQ(f.chroma.size(), 18u);
  EXPECT_EQ(f.luma[0], 0);
  EXPECT_EQ(f.luma[6 + 5], 16 + 5);      // row 1, column 5
  EXPECT_EQ(f.luma[5 * 6 + 2], 5 * 16 + 2);
  EXPECT_EQ(f.chroma[0], 200);
  EXPECT_EQ(f.chroma[2 * 6 + 5], 202);   // chroma row 2 starts at pitch x plane rows
}

TEST(Nv12Copy, KeepsCapacityAndShrinks) {
  const auto b = planes(16, 8);
  Nv12Frame f;
  ASSERT_TRUE(copy_nv12_planes(b.data(), b.size(), 16, 8, 16, 8, f));
  const std::uint8_t* before = f.luma.data();
  ASSERT_TRUE(copy_nv12_planes(b.data(), b.size(), 16, 8, 8, 4, f));
  EXPECT_EQ(f.luma.size(), 32u);
  EXPECT_EQ(f.chroma.size(), 16u);
  EXPECT_EQ(f.luma.data(), before);
}

TEST(Nv12Copy, TinyPicturesGiveEmptyPlanes) {
  const auto b = planes(16, 8);
  Nv12Frame f;
  f.luma.assign(10, 1);
  ASSERT_TRUE(copy_nv12_planes(b.data(), b.size(), 16, 8, 1, 1, f));
  EXPECT_EQ(f.width, 0u);
  EXPECT_EQ(f.height, 0u);
  EXPECT_TRUE(f.luma.empty());
  EXPECT_TRUE(f.chroma.empty());
}

TEST(Nv12Copy, RefusesRowsOutsideTheBuffer) {
  const auto b = planes(16, 8);  // 192 bytes
  struct Case {
    std::size_t length;
    std::uint64_t pitch, rows, w, h;
  } cases[] = {
      {192, 8, 8, 16, 8},                          // pitch narrower than the picture
      {192, 16, 4, 16, 8},                         // more visible rows than plane rows
      {191, 16, 8, 16, 8},                         // last chroma row one byte short
      {192, 16, 16, 16, 8},                        // chroma plane starts past the end
      {192, std::uint64_t{1} << 62, 8, 16, 8},     // products that would wrap
      {192, 16, std::uint64_t{1} << 61, 16, 8},
      {192, 0, 8, 0, 8},
  };
  for (const Case& c : cases) {
    Nv12Frame f;
    f.width = 2;
    EXPECT_FALSE(copy_nv12_planes(b.data(), c.length, c.pitch, c.rows, c.w, c.h, f)) << c.pitch << " " << c.rows;
    EXPECT_EQ(f.width, 2u);
  }
  Nv12Frame f;
  EXPECT_TRUE(copy_nv12_planes(b.data(), 192, 16, 8, 16, 8, f));  // exactly fits
}

}  // namespace
}  // namespace vv::h264dec
