// Decoding and encoding real picture files made by WIC in the test.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/image.h"
#include "gfx/test_helpers.h"

namespace vv::gfx {
namespace {

using Microsoft::WRL::ComPtr;

std::string png_of(std::uint32_t w, std::uint32_t h, std::uint32_t argb) {
  return test::encode_fixture(GUID_ContainerFormatPng, GUID_WICPixelFormat32bppBGRA, w, h, test::solid(w, h, argb));
}

// Rewrites the width and height in a PNG's header chunk, with its CRC.
std::string with_announced_size(std::string png, std::uint32_t w, std::uint32_t h) {
  auto put32 = [&](std::size_t at, std::uint32_t v) {
    png[at] = static_cast<char>(v >> 24);
    png[at + 1] = static_cast<char>(v >> 16);
    png[at + 2] = static_cast<char>(v >> 8);
    png[at + 3] = static_cast<char>(v);
  };
  put32(16, w);
  put32(20, h);
  put32(29, test::png_crc(reinterpret_cast<const std::uint8_t*>(png.data()) + 12, 17));
  return png;
}

// A BMP whose header announces the size and whose pixel data is only a few bytes.
std::string bmp_header_only(std::int32_t w, std::int32_t h) {
  std::string b(54 + 16, '\0');
  auto put = [&](std::size_t at, std::uint32_t v, int n) {
    for (int i = 0; i < n; ++i) b[at + i] = static_cast<char>(v >> (8 * i));
  };
  b[0] = 'B';
  b[1] = 'M';
  put(2, static_cast<std::uint32_t>(b.size()), 4);
  put(10, 54, 4);
  put(14, 40, 4);
  put(18, static_cast<std::uint32_t>(w), 4);
  put(22, static_cast<std::uint32_t>(h), 4);
  put(26, 1, 2);
  put(28, 32, 2);
  return b;
}

ComPtr<IWICImagingFactory> imaging() {
  test::init_com();
  ComPtr<IWICImagingFactory> f;
  EXPECT_TRUE(SUCCEEDED(CoCreateInstance(CLSID_WICImagingFactory, nullptr, CLSCTX_INPROC_SERVER, IID_PPV_ARGS(&f))));
  return f;
}

}  // namespace

TEST(DecodeImage, FormatsGiveSizeAndPixels) {
  test::init_com();
  // A 3 x 2 picture of distinct pixels for the lossless formats.
  std::vector<std::uint8_t> px(3 * 2 * 4);
  for (std::size_t i = 0; i < px.size(); ++i) px[i] = static_cast<std::uint8_t>(i * 9 + 7);
  for (std::size_t i = 3; i < px.size(); i += 4) px[i] = 255;
  for (const GUID& container : {GUID_ContainerFormatPng, GUID_ContainerFormatBmp}) {
    const std::string file = test::encode_fixture(container, GUID_WICPixelFormat32bppBGRA, 3, 2, px);
    const auto image = decode_image(file, 0xFFFFFFFF);
    ASSERT_TRUE(image) << image.error().message;
    EXPECT_EQ(image->width, 3u);
    EXPECT_EQ(image->height, 2u);
    ASSERT_EQ(image->pixels.size(), px.size());
    for (std::size_t i = 0; i < px.size(); ++i)
      EXPECT_EQ(image->pixels[i], (i % 4 == 3) ? 0 : px[i]) << "byte " << i;
  }
  // A 24-bit PNG, the screen pictures' kind, is spread to four bytes a pixel (an odd width, so rows are not aligned).
  std::vector<std::uint8_t> opaque(5 * 3 * 4);
  for (std::size_t i = 0; i < opaque.size(); ++i) opaque[i] = i % 4 == 3 ? 255 : static_cast<std::uint8_t>(i * 13 + 1);
  const auto wide =
      decode_image(test::encode_fixture(GUID_ContainerFormatPng, GUID_WICPixelFormat24bppBGR, 5, 3, opaque), 16);
  ASSERT_TRUE(wide) << wide.error().message;
  ASSERT_EQ(wide->pixels.size(), opaque.size());
  for (std::size_t i = 0; i < opaque.size(); ++i) EXPECT_EQ(wide->pixels[i], i % 4 == 3 ? 0 : opaque[i]) << "byte " << i;
  // JPEG is lossy: a solid colour comes back within a few steps.
  const std::string jpeg =
      test::encode_fixture(GUID_ContainerFormatJpeg, GUID_WICPixelFormat24bppBGR, 16, 8, test::solid(16, 8, 0xFF3080C0));
  const auto image = decode_image(jpeg, 0xFFFFFFFF);
  ASSERT_TRUE(image) << image.error().message;
  EXPECT_EQ(image->width, 16u);
  EXPECT_EQ(image->height, 8u);
  EXPECT_NEAR(image->pixels[0], 0xC0, 6);
  EXPECT_NEAR(image->pixels[1], 0x80, 6);
  EXPECT_NEAR(image->pixels[2], 0x30, 6);
  EXPECT_EQ(image->pixels[3], 0);
}

TEST(DecodeImage, MaxSide) {
  test::init_com();
  EXPECT_FALSE(decode_image(png_of(1921, 1080, 0xFF000000), 1920));
  EXPECT_TRUE(decode_image(png_of(1920, 1080, 0xFF000000), 1920));
}

TEST(DecodeImage, HugeAnnouncedSizeIsRefusedBeforeDecoding) {
  test::init_com();
  // The headers claim far more pixels than the data holds (40 GB decoded).
  for (const std::string& forged : {bmp_header_only(100000, 100000), bmp_header_only(16000, 16000),
                                    with_announced_size(png_of(4, 4, 0xFF102030), 100000, 100000)}) {
    const auto image = decode_image(forged, 0xFFFFFFFF);
    ASSERT_FALSE(image);
    EXPECT_FALSE(image.error().message.empty());
  }
  // Where the codec reads the header, our cap is what refuses: each side is
  // allowed, the 256 megapixels are not.
  const auto capped = decode_image(bmp_header_only(16000, 16000), 0xFFFFFFFF);
  ASSERT_FALSE(capped);
  EXPECT_NE(capped.error().message.find("prevelika"), std::string::npos) << capped.error().message;
}

TEST(DecodeImage, BrokenFilesGiveErrors) {
  test::init_com();
  const std::string png = png_of(64, 64, 0xFF336699);
  for (std::size_t keep : {std::size_t{0}, std::size_t{8}, std::size_t{30}, png.size() / 2, png.size() - 13}) {
    const auto image = decode_image(png.substr(0, keep), 0xFFFFFFFF);
    EXPECT_FALSE(image) << "kept " << keep;
    if (!image) {
      EXPECT_FALSE(image.error().message.empty());
    }
  }
  EXPECT_FALSE(decode_image("not a picture at all", 0xFFFFFFFF));
}

TEST(DecodeImageLimited, AnnouncedSizeChecks) {
  const auto factory = imaging();
  const std::string png = png_of(10, 10, 0xFF00FF00);
  EXPECT_TRUE(decode_image_limited(factory.Get(), png, 10, 10));
  EXPECT_FALSE(decode_image_limited(factory.Get(), png, 10, 11));
  // Refused before the bytes are looked at: garbage gives the size error.
  const auto big = decode_image_limited(factory.Get(), "garbage", 8192, 4097);
  ASSERT_FALSE(big);
  EXPECT_NE(big.error().message.find("prevelika"), std::string::npos);
  EXPECT_FALSE(decode_image_limited(factory.Get(), "garbage", 0, 10));
  EXPECT_FALSE(decode_image_limited(factory.Get(), png.substr(0, png.size() / 2), 10, 10));
}

TEST(DecodeImageLimited, KeepsPremultipliedAlphaWhereDecodeImageDropsIt) {
  const auto factory = imaging();
  // Half-transparent red.
  const std::string png = png_of(2, 2, 0x80FF0000);
  const auto limited = decode_image_limited(factory.Get(), png, 2, 2);
  ASSERT_TRUE(limited);
  EXPECT_EQ(limited->pixels[3], 0x80);
  EXPECT_NEAR(limited->pixels[2], 0x80, 1);  // red premultiplied by alpha
  EXPECT_EQ(limited->pixels[0], 0);
  const auto plain = decode_image(png, 0xFFFFFFFF);
  ASSERT_TRUE(plain);
  for (std::size_t i = 3; i < plain->pixels.size(); i += 4) EXPECT_EQ(plain->pixels[i], 0);
}

TEST(EncodePng, RoundTripOf24BitPixels) {
  test::init_com();
  const Image image{{1, 2, 3, 99, 200, 150, 100, 7}, 2, 1};
  const auto png = encode_png(image);
  ASSERT_TRUE(png) << png.error().message;
  ASSERT_GT(png->size(), 8u);
  EXPECT_EQ(png->substr(1, 3), "PNG");
  EXPECT_EQ(static_cast<unsigned char>((*png)[25]), 2) << "colour type 2: 24-bit truecolour";
  const auto back = decode_image(*png, 0xFFFFFFFF);
  ASSERT_TRUE(back);
  const std::vector<std::uint8_t> want{1, 2, 3, 0, 200, 150, 100, 0};
  EXPECT_EQ(back->pixels, want);
}

TEST(EncodePng, ShortBufferIsRefused) {
  test::init_com();
  const Image image{{1, 2, 3, 4, 5, 6, 7}, 2, 1};  // one byte short
  EXPECT_FALSE(encode_png(image));
  EXPECT_FALSE(encode_png(Image{{}, 0, 0}));
}

}  // namespace vv::gfx
