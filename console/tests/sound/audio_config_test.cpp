// The configuration rules of the sound messages.
#include <gtest/gtest.h>

#include "sound/audio_config.h"

namespace vv::sound {
namespace {

using namespace std::string_literals;

TEST(AudioConfig, SampleRateFromTheFourBitsAfterTheObjectType) {
  struct Case {
    std::string config;
    std::uint32_t rate;
  } cases[] = {
      {"\x12\x10"s, 44100},  // AAC-LC, index 4, stereo
      {"\x12\x08"s, 44100},  // AAC-LC, index 4, mono
      {"\x11\x90"s, 48000},  // AAC-LC, index 3, stereo
      {"\x11\x88"s, 48000},  // AAC-LC, index 3, mono
      {"\x13\x90"s, 22050},  // index 7
      {"\x15\x88"s, 8000},   // index 11, the last
      {"\x10\x10"s, 96000},  // index 0
      {"\xFA\x10\x33"s, 44100},  // another object type and extra bytes are not read
  };
  for (const auto& c : cases) {
    auto rate = config_sample_rate(c.config);
    ASSERT_TRUE(rate) << rate.error().message;
    EXPECT_EQ(*rate, c.rate);
  }
}

TEST(AudioConfig, ShortAndUnknownConfigurationsFail) {
  for (const std::string& config : {std::string(), "\x12"s}) {
    auto rate = config_sample_rate(config);
    ASSERT_FALSE(rate);
    EXPECT_EQ(rate.error().message, "no configuration");
    EXPECT_EQ(rate.error().sys_code, e_fail);
  }
  for (int index = 12; index <= 15; ++index) {
    const int b0 = 0x10 | (index >> 1), b1 = (index & 1) << 7;
    auto rate = config_sample_rate(std::string{static_cast<char>(b0), static_cast<char>(b1)});
    ASSERT_FALSE(rate) << index;
    EXPECT_EQ(rate.error().message, "unknown sample rate");
  }
  EXPECT_FALSE(sample_rate_for_index(12));
  EXPECT_EQ(sample_rate_for_index(11), 8000u);
}

TEST(AudioConfig, DecoderUserDataIsTheWaveInfoTailThenTheConfiguration) {
  EXPECT_EQ(decoder_user_data("\x11\x90"s),
            "\x00\x00\x29\x00\x00\x00\x00\x00\x00\x00\x00\x00\x11\x90"s);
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
