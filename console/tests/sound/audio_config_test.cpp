// The configuration rules of the sound messages.
#include <gtest/gtest.h>

#include "sound/audio_config.h"

namespace vv::sound {
namespace {

std::string bytes(std::initializer_list<int> b) {
  std::string s;
  for (int v : b) s.push_back(static_cast<char>(v));
  return s;
}

TEST(AudioConfig, SampleRateFromTheFourBitsAfterTheObjectType) {
  struct Case {
    std::string config;
    std::uint32_t rate;
  } cases[] = {
      {bytes({0x12, 0x10}), 44100},  // AAC-LC, index 4, stereo
      {bytes({0x12, 0x08}), 44100},  // AAC-LC, index 4, mono
      {bytes({0x11, 0x90}), 48000},  // AAC-LC, index 3, stereo
      {bytes({0x11, 0x88}), 48000},  // AAC-LC, index 3, mono
      {bytes({0x13, 0x90}), 22050},  // index 7
      {bytes({0x15, 0x88}), 8000},   // index 11, the last
      {bytes({0x10, 0x10}), 96000},  // index 0
      {bytes({0xFA, 0x10, 0x33}), 44100},  // another object type and extra bytes are not read
  };
  for (const auto& c : cases) {
    auto rate = config_sample_rate(c.config);
    ASSERT_TRUE(rate) << rate.error().message;
    EXPECT_EQ(*rate, c.rate);
  }
}

TEST(AudioConfig, ShortAndUnknownConfigurationsFail) {
  for (const std::string& config : {std::string(), bytes({0x12})}) {
    auto rate = config_sample_rate(config);
    ASSERT_FALSE(rate);
    EXPECT_EQ(rate.error().message, "no configuration");
    EXPECT_EQ(rate.error().sys_code, e_fail);
  }
  for (int index = 12; index <= 15; ++index) {
    const int b0 = 0x10 | (index >> 1), b1 = (index & 1) << 7;
    auto rate = config_sample_rate(bytes({b0, b1}));
    ASSERT_FALSE(rate) << index;
    EXPECT_EQ(rate.error().message, "unknown sample rate");
  }
  EXPECT_FALSE(sample_rate_for_index(12));
  EXPECT_EQ(sample_rate_for_index(11), 8000u);
}

TEST(AudioConfig, DecoderUserDataIsTheWaveInfoTailThenTheConfiguration) {
  EXPECT_EQ(decoder_user_data(bytes({0x11, 0x90})),
            bytes({0, 0, 0x29, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x11, 0x90}));
}

TEST(AudioConfig, FrameTimesAndTheFramesLine) {
  EXPECT_EQ(frame_duration(48000), 213333);
  EXPECT_EQ(frame_duration(44100), 232199);
  EXPECT_EQ(frame_duration(0), 0);
  // The line is written at the 1st, 201st and 401st frame: counted 0, 200, 400 before.
  std::vector<std::uint64_t> due;
  for (std::uint64_t n = 0; n < 450; ++n)
    if (frames_line_due(n)) due.push_back(n + 1);
  EXPECT_EQ(due, (std::vector<std::uint64_t>{1, 201, 401}));
}

}  // namespace
}  // namespace vv::sound
