// The system's AAC decoder behind the player: clips of a 1 kHz tone at 48 and
// 44.1 kHz, stereo and mono, configured from their AudioSpecificConfig and
// played into a fake device, come out as that tone at the clip's rate.
#include <gtest/gtest.h>

#include <cstring>

#include "gfx/test_helpers.h"
#include "sound/fake_wave.h"
#include "sound/sound.h"
#include "support/audio_clips.h"

namespace vv::sound {
namespace {

class OnSession final : public AudioSession {
 public:
  int failures = 0;
  bool sound_on() const override { return true; }
  void sound_failed() override { ++failures; }
};

struct Case {
  const char* clip;
  std::uint32_t rate;
  std::uint16_t channels;
};

class AacDecode : public ::testing::TestWithParam<Case> {};

TEST_P(AacDecode, TheToneComesOutAtTheClipsRate) {
  const Case c = GetParam();
  test::init_com();
  test::open_test_log();
  const auto clip = testing_support::read_aac_clip(c.clip);
  ASSERT_GT(clip.frames.size(), 80u) << c.clip;
  // The configuration names the clip's own rate and channels.
  ASSERT_EQ(clip.config.size(), 2u);
  EXPECT_EQ(config_sample_rate(clip.config).value_or(0), c.rate);
  EXPECT_EQ((static_cast<unsigned char>(clip.config[1]) >> 3) & 0xF, c.channels);

  auto wave = std::make_shared<test_fake::WaveLog>();
  wave->finish_at_once = true;
  AudioSlot slot;
  slot.open_device = test_fake::fake_opener(wave);
  OnSession session;
  handle_audio(slot, session, AudioMessage{codec_aac, flag_configuration, clip.config});
  ASSERT_TRUE(slot.player) << test::read_log();
  for (std::string_view frame : clip.frames) handle_audio(slot, session, AudioMessage{codec_aac, 0, frame});
  ASSERT_TRUE(slot.player) << test::read_log();
  EXPECT_EQ(session.failures, 0);

  ASSERT_EQ(wave->opened.size(), 1u);
  const WAVEFORMATEX f = wave->opened[0];
  EXPECT_EQ(f.nSamplesPerSec, c.rate);
  ASSERT_TRUE(f.nChannels == 1 || f.nChannels == 2);
  // Nearly every frame's 1,024 samples came out (the decoder may hold a frame or two back).
  const std::size_t frame_bytes = std::size_t{1024} * f.nChannels * 2;
  EXPECT_GE(wave->pcm.size(), (clip.frames.size() - 3) * frame_bytes);
  EXPECT_LE(wave->pcm.size(), (clip.frames.size() + 1) * frame_bytes);

  // The first channel of half a second from the middle is a 1 kHz tone.
  const std::size_t stride = f.nChannels * 2, middle = wave->pcm.size() / stride / 2;
  std::vector<double> samples;
  double peak = 0;
  for (std::size_t i = middle; i < middle + c.rate / 2 && (i + 1) * stride <= wave->pcm.size(); ++i) {
    std::int16_t v;
    std::memcpy(&v, wave->pcm.data() + i * stride, 2);
    samples.push_back(v);
    peak = std::max(peak, std::abs(static_cast<double>(v)));
  }
  EXPECT_GT(peak, 2000.0);  // ffmpeg's sine is at an eighth of full scale
  const double freq = testing_support::dominant_frequency(samples, c.rate, 900, 1100);
  EXPECT_NEAR(freq, 1000.0, 20.0) << c.clip;
}

INSTANTIATE_TEST_SUITE_P(Clips, AacDecode,
                         ::testing::Values(Case{"tone-48000-2.aac", 48000, 2}, Case{"tone-44100-2.aac", 44100, 2},
                                           Case{"tone-48000-1.aac", 48000, 1}, Case{"tone-44100-1.aac", 44100, 1}),
                         [](const auto& info) {
                           return std::string("r") + std::to_string(info.param.rate) + "c" +
                                  std::to_string(info.param.channels);
                         });

}  // namespace
}  // namespace vv::sound
