// The sound player: the half-second rule and the queue on a fake device, the
// configuration and frame paths on a scripted decoder, and the failures that
// turn sound off.
#include <gtest/gtest.h>

#include "base/files.h"
#include "gfx/test_helpers.h"
#include "sound/fake_audio_transform.h"
#include "sound/fake_wave.h"
#include "sound/sound.h"

namespace vv::sound {
namespace {

using test_fake::Out;

class FakeSession final : public AudioSession {
 public:
  bool on = true;
  int failures = 0;
  bool sound_on() const override { return on; }
  void sound_failed() override {
    on = false;
    ++failures;
  }
};

std::string pcm_block(std::size_t n, char fill = 1) { return std::string(n, fill); }

// How often the log holds a text so far; the log is the whole program's.
std::size_t in_log(std::string_view text) {
  const std::string log = test::read_log();
  std::size_t n = 0;
  for (auto at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++n;
  return n;
}

// A player on a fake device, as a configuration leaves it.
std::unique_ptr<Player> fake_player(std::shared_ptr<test_fake::WaveLog> log, std::uint32_t rate, std::uint16_t channels) {
  auto p = std::make_unique<Player>();
  p->sample_rate = rate;
  p->channels = channels;
  p->device = std::move(test_fake::fake_opener(log)(pcm_format(rate, channels))).value();
  return p;
}

TEST(SoundQueue, MoreThanHalfASecondQueuedIsDroppedBeforeTheNextBlock) {
  auto log = std::make_shared<test_fake::WaveLog>();
  auto p = fake_player(log, 48000, 2);
  // 48 kHz stereo: half a second is 96,000 bytes. Exactly that much stays.
  for (int i = 0; i < 24; ++i) queue_pcm(*p, pcm_block(4000));
  EXPECT_EQ(p->queue.bytes_queued, 96000u);
  queue_pcm(*p, pcm_block(4000));
  EXPECT_EQ(log->resets, 0);
  EXPECT_EQ(p->queue.bytes_queued, 100000u);
  // Now over: the next block resets the device, the backlog goes whole, the block is queued.
  queue_pcm(*p, pcm_block(4000, 9));
  EXPECT_EQ(log->resets, 1);
  EXPECT_EQ(p->queue.blocks.size(), 1u);
  EXPECT_EQ(p->queue.bytes_queued, 4000u);
  EXPECT_EQ(log->unprepared, 25);
  ASSERT_EQ(log->written.size(), 1u);
  EXPECT_EQ(log->written[0]->lpData[0], 9);
}

TEST(SoundQueue, TheLimitFollowsRateAndChannels) {
  auto log = std::make_shared<test_fake::WaveLog>();
  auto p = fake_player(log, 44100, 1);  // half a second: 44,100 bytes
  queue_pcm(*p, pcm_block(44100));
  queue_pcm(*p, pcm_block(2));
  EXPECT_EQ(log->resets, 0);
  queue_pcm(*p, pcm_block(2));
  EXPECT_EQ(log->resets, 1);
  EXPECT_EQ(p->queue.bytes_queued, 2u);
}

TEST(SoundQueue, ADeviceThatStoppedPlayingHoldsAtMostHalfASecond) {
  auto log = std::make_shared<test_fake::WaveLog>();
  auto p = fake_player(log, 48000, 2);  // half a second: 96,000 bytes
  log->stopped = true;
  for (int i = 0; i < 5000; ++i) queue_pcm(*p, pcm_block(4000));  // 20 MB of sound
  EXPECT_LE(p->queue.bytes_queued, 96000u + 4000u);
  EXPECT_EQ(p->queue.blocks.size(), 25u);
  EXPECT_EQ(log->written.size(), 25u);
  // Playing again: the next block drops the stale backlog and is queued.
  log->stopped = false;
  queue_pcm(*p, pcm_block(4000));
  EXPECT_EQ(p->queue.blocks.size(), 1u);
  EXPECT_EQ(p->queue.bytes_queued, 4000u);
}

TEST(SoundQueue, FinishedBlocksAreCollectedOldestFirstUpToTheFirstPlaying) {
  auto log = std::make_shared<test_fake::WaveLog>();
  auto p = fake_player(log, 48000, 2);
  for (int i = 0; i < 4; ++i) queue_pcm(*p, pcm_block(1000));
  // The second is done but the first still plays: nothing is collected.
  log->written[1]->dwFlags |= WHDR_DONE;
  reclaim_buffers(*p);
  EXPECT_EQ(p->queue.blocks.size(), 4u);
  log->written[0]->dwFlags |= WHDR_DONE;
  reclaim_buffers(*p);
  EXPECT_EQ(p->queue.blocks.size(), 2u);
  EXPECT_EQ(p->queue.bytes_queued, 2000u);
  EXPECT_EQ(log->unprepared, 2);
}

TEST(SoundQueue, ABlockTheDeviceRefusesIsLost) {
  for (bool refuse_prepare : {true, false}) {
    auto log = std::make_shared<test_fake::WaveLog>();
    auto p = fake_player(log, 48000, 2);
    log->refuse_prepare = refuse_prepare;
    log->refuse_write = !refuse_prepare;
    queue_pcm(*p, pcm_block(1000));
    EXPECT_TRUE(p->queue.blocks.empty());
    EXPECT_EQ(p->queue.bytes_queued, 0u);
    EXPECT_EQ(log->unprepared, 1);
    // The device takes the next one again.
    log->refuse_prepare = log->refuse_write = false;
    queue_pcm(*p, pcm_block(1000));
    EXPECT_EQ(p->queue.blocks.size(), 1u);
  }
}

TEST(SoundQueue, ClosingResetsCollectsClosesAndFrees) {
  auto log = std::make_shared<test_fake::WaveLog>();
  auto p = fake_player(log, 48000, 2);
  for (int i = 0; i < 3; ++i) queue_pcm(*p, pcm_block(1000));
  close_player(*p);
  EXPECT_EQ(log->resets, 1);
  EXPECT_EQ(log->unprepared, 3);
  EXPECT_EQ(log->closed, 1);
  EXPECT_TRUE(p->queue.blocks.empty());
  EXPECT_EQ(p->queue.bytes_queued, 0u);
  p.reset();  // dropping a closed player closes nothing twice
  EXPECT_EQ(log->closed, 1);
}

// ---- configuration and frames on the scripted decoder ----

struct Rig {
  std::shared_ptr<test_fake::WaveLog> wave = std::make_shared<test_fake::WaveLog>();
  std::shared_ptr<test_fake::TransformLog> decoder = std::make_shared<test_fake::TransformLog>();
  AudioSlot slot;
  FakeSession session;
  Rig() {
    test::init_com();
    test::open_test_log();
    slot.make_decoder = test_fake::fake_factory(decoder);
    slot.open_device = test_fake::fake_opener(wave);
  }
  void message(bool configuration, std::string_view data, std::uint8_t codec = codec_aac) {
    handle_audio(slot, session, AudioMessage{codec, static_cast<std::uint8_t>(configuration ? 1 : 0), data});
  }
};

const std::string stereo_48k = {'\x11', '\x90'};

TEST(SoundPlayer, AConfigurationMakesThePlayerOnThePcmOutput) {
  Rig r;
  r.decoder->channels = 1;
  r.decoder->stream_buffer = 20000;
  const std::size_t ready = in_log("config: decoder and speakers ready\n");
  r.message(true, stereo_48k);
  ASSERT_TRUE(r.slot.player);
  EXPECT_EQ(r.slot.player->sample_rate, 48000u);
  EXPECT_EQ(r.slot.player->channels, 1);  // the chosen output type's
  EXPECT_EQ(r.slot.player->output_buffer_size, 20000u);
  EXPECT_EQ(r.decoder->set_output, 1);
  EXPECT_EQ(r.decoder->begin_streaming, 1);
  EXPECT_EQ(r.decoder->start_of_stream, 1);
  ASSERT_EQ(r.wave->opened.size(), 1u);
  const WAVEFORMATEX& f = r.wave->opened[0];
  EXPECT_EQ(f.wFormatTag, WAVE_FORMAT_PCM);
  EXPECT_EQ(f.nChannels, 1);
  EXPECT_EQ(f.nSamplesPerSec, 48000u);
  EXPECT_EQ(f.nAvgBytesPerSec, 96000u);
  EXPECT_EQ(f.nBlockAlign, 2);
  EXPECT_EQ(f.wBitsPerSample, 16);
  EXPECT_EQ(f.cbSize, 0);
  EXPECT_EQ(r.session.failures, 0);
  EXPECT_EQ(in_log("config: decoder and speakers ready\n"), ready + 1);
}

TEST(SoundPlayer, FramesAreDecodedAndQueuedWithTheirTimes) {
  Rig r;
  r.decoder->stream_buffer = 100;  // smaller than the floor
  r.message(true, stereo_48k);
  r.decoder->script = {Out::Pcm, Out::StreamChange, Out::Pcm, Out::NeedMore};
  r.message(false, "frame-one");
  EXPECT_EQ(r.decoder->inputs, 1);
  EXPECT_EQ(r.decoder->last_input_time, 0);
  EXPECT_EQ(r.decoder->last_input_size, 9u);
  EXPECT_EQ(r.decoder->last_output_buffer, min_output_buffer);
  EXPECT_EQ(r.decoder->set_output, 2);  // the stream change chose the output again
  EXPECT_EQ(r.wave->written.size(), 2u);
  EXPECT_EQ(r.slot.player->queue.bytes_queued, 8192u);
  r.message(false, "frame-two");
  EXPECT_EQ(r.decoder->last_input_time, 213333);
}

TEST(SoundPlayer, FramesBeforeAConfigurationOrOfAnotherCodecAreIgnored) {
  Rig r;
  r.message(false, "frame");
  EXPECT_FALSE(r.slot.player);
  r.message(true, stereo_48k, 2);
  EXPECT_FALSE(r.slot.player);
  r.message(true, stereo_48k);
  r.message(false, "frame", 7);
  EXPECT_EQ(r.decoder->inputs, 0);
}

TEST(SoundPlayer, TurningSoundOffDropsThePlayerOnTheNextMessage) {
  Rig r;
  r.message(true, stereo_48k);
  ASSERT_TRUE(r.slot.player);
  r.session.on = false;
  r.message(false, "frame");
  EXPECT_FALSE(r.slot.player);
  EXPECT_EQ(r.wave->closed, 1);
  EXPECT_EQ(r.decoder->inputs, 0);
  r.message(true, stereo_48k);  // off: not even a configuration is taken
  EXPECT_FALSE(r.slot.player);
}

TEST(SoundPlayer, AFailedConfigurationTurnsSoundOffAndTellsTheSession) {
  struct Case {
    const char* name;
    std::string config;
    bool decoder_fails, device_fails, no_pcm;
    std::string logged;
  } cases[] = {
      {"short", "\x12", false, false, false, "config: no configuration"},
      {"rate", std::string("\x16\x90", 2), false, false, false, "config: unknown sample rate"},
      {"decoder", stereo_48k, true, false, false, "config: dekodirnika AAC ni mogoče ustvariti (0x80004002"},
      {"output", stereo_48k, false, false, true, "config: dekodirnik AAC ne ponuja 16-bitnega zvoka PCM"},
      {"device", stereo_48k, false, true, false, "config: no sound output"},
  };
  for (const auto& c : cases) {
    Rig r;
    r.decoder->no_pcm_type = c.no_pcm;
    if (c.decoder_fails)
      r.slot.make_decoder = []() -> Result<ComPtr<IMFTransform>> {
        return files::code_error(0x80004002, "dekodirnika AAC ni mogoče ustvariti");
      };
    if (c.device_fails) r.slot.open_device = test_fake::fake_opener(r.wave, MMSYSERR_BADDEVICEID);
    const std::size_t logged = in_log(c.logged);
    r.message(true, c.config);
    EXPECT_FALSE(r.slot.player) << c.name;
    EXPECT_EQ(r.session.failures, 1) << c.name;
    EXPECT_FALSE(r.session.on) << c.name;
    EXPECT_EQ(in_log(c.logged), logged + 1) << c.name;
    EXPECT_EQ(r.wave->opened.size(), 0u) << c.name;  // nothing left open
  }
}

TEST(SoundPlayer, ANewConfigurationReplacesThePlayerAndAFailedOneDropsIt) {
  Rig r;
  r.message(true, stereo_48k);
  r.message(true, std::string("\x12\x10", 2));
  ASSERT_TRUE(r.slot.player);
  EXPECT_EQ(r.slot.player->sample_rate, 44100u);
  EXPECT_EQ(r.wave->closed, 1);
  r.message(true, "\x12");
  EXPECT_FALSE(r.slot.player);
  EXPECT_EQ(r.wave->closed, 2);
}

TEST(SoundPlayer, ADecodeFailureDropsThePlayerUntilTheNextConfiguration) {
  Rig r;
  r.message(true, stereo_48k);
  r.decoder->script = {Out::Fail};
  const std::size_t failed = in_log("decode: dekodiranje AAC ni uspelo (0x8000ffff");
  r.message(false, "frame");
  EXPECT_FALSE(r.slot.player);
  EXPECT_TRUE(r.session.on);  // the switch stays, the agent is not told
  EXPECT_EQ(r.session.failures, 0);
  EXPECT_EQ(in_log("decode: dekodiranje AAC ni uspelo (0x8000ffff"), failed + 1);
  EXPECT_EQ(r.wave->closed, 1);
  r.message(false, "frame");
  EXPECT_EQ(r.decoder->inputs, 1);
  r.message(true, stereo_48k);
  r.message(false, "frame");
  EXPECT_EQ(r.decoder->inputs, 2);
}

// The line itself is the log's to thin out (one "frames" line in ten seconds);
// the counter it reads counts the frames that reach a player.
TEST(SoundPlayer, TheFrameCounterCountsFramesThatReachAPlayer) {
  Rig r;
  r.message(false, "before any configuration");
  EXPECT_EQ(r.slot.frames, 0u);
  r.message(true, stereo_48k);
  for (int i = 0; i < 401; ++i) r.message(false, "f");
  EXPECT_EQ(r.slot.frames, 401u);
  r.message(false, "f", 2);  // another codec
  EXPECT_EQ(r.slot.frames, 401u);
}

}  // namespace
}  // namespace vv::sound
