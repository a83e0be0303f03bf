// The customer's voice on a fake speaker (the 300 ms rule, opening and its
// retries) and the microphone's capture thread on a fake recording device.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "base/threads.h"
#include "sound/fake_wave.h"
#include "voice/fake_wave_in.h"
#include "voice/mulaw.h"
#include "voice/voice.h"

namespace vv::voice {
namespace {

using namespace std::chrono_literals;
using test_fake::fake_wave_in;
using test_fake::WaveInLog;

// The log stays shared with the test, which reads there what the device was given.
std::unique_ptr<Speaker> fake_speaker(std::shared_ptr<sound::test_fake::WaveLog> log) {
  auto s = open_speaker(sound::test_fake::fake_opener(std::move(log)));
  EXPECT_TRUE(s);
  return std::move(s).value();
}

TEST(VoiceSpeaker, OpensSixteenKilohertzMono) {
  auto log = std::make_shared<sound::test_fake::WaveLog>();
  auto s = fake_speaker(log);
  ASSERT_EQ(log->opened.size(), 1u);
  EXPECT_EQ(log->opened[0].nChannels, 1);
  EXPECT_EQ(log->opened[0].nSamplesPerSec, 16000u);
  // 16,000 samples of 2 bytes each make 32,000 bytes a second.
  EXPECT_EQ(log->opened[0].nAvgBytesPerSec, 32000u);
  EXPECT_EQ(log->opened[0].nBlockAlign, 2);
  EXPECT_EQ(log->opened[0].wBitsPerSample, 16);
  EXPECT_EQ(s->samples_queued(), 0u);
}

TEST(VoiceSpeaker, AFailedOpenNamesTheWaveOutError) {
  auto log = std::make_shared<sound::test_fake::WaveLog>();
  // The second argument is the error the fake device reports on opening, and it must turn up in
  // the message.
  auto s = open_speaker(sound::test_fake::fake_opener(log, 2));
  ASSERT_FALSE(s);
  EXPECT_EQ(s.error().message, "zvočnika ni mogoče odpreti (waveOut 2)");
}

TEST(VoiceSpeaker, ABlockThatWouldPassThreeHundredMillisecondsIsDropped) {
  struct Case {
    std::size_t queued, block;
    // 300 ms at 16,000 samples a second are 4,800 samples, and a μ-law byte is one sample. 4,160
    // queued and 640 more make exactly 4,800 and play, while 4,161 makes 4,801 and does not. A
    // block of 4,801 is dropped even with nothing queued.
    bool played;
  } cases[] = {{4500, 640, false}, {4160, 640, true}, {4800 - 640, 640, true}, {4161, 640, false}, {0, 4801, false}};
  for (const auto& c : cases) {
    auto log = std::make_shared<sound::test_fake::WaveLog>();
    auto s = fake_speaker(log);
    // This first block has to stay within the limit itself, or the case would start from an empty
    // queue.
    if (c.queued) play_mulaw(*s, std::string(c.queued, '\xFF'));
    ASSERT_EQ(s->samples_queued(), c.queued);
    play_mulaw(*s, std::string(c.block, '\x80'));
    // A block is played whole or dropped whole: the count never rises by just the part that would
    // have fit.
    EXPECT_EQ(s->samples_queued(), c.queued + (c.played ? c.block : 0)) << c.queued;
    EXPECT_EQ(log->written.size(), (c.queued ? 1u : 0u) + (c.played ? 1u : 0u)) << c.queued;
  }
}

TEST(VoiceSpeaker, PlayedBlocksAreExpandedAndCollectedWhenDone) {
  auto log = std::make_shared<sound::test_fake::WaveLog>();
  auto s = fake_speaker(log);
  // The length is given because the middle byte is zero and would end a plain literal.
  play_mulaw(*s, std::string("\x80\x00\xFF", 3));
  ASSERT_EQ(log->pcm.size(), 6u);
  const std::int16_t want[] = {32124, -32124, 0};
  for (int i = 0; i < 3; ++i) {
    std::int16_t v;
    std::memcpy(&v, log->pcm.data() + 2 * i, 2);
    EXPECT_EQ(v, want[i]);
  }
  play_mulaw(*s, std::string(640, '\x10'));
  // The 3 samples of the first block and the 640 of the second.
  EXPECT_EQ(s->samples_queued(), 643u);
  // The first block is done, and reclaim_buffers then takes its 3 samples off the count, leaving
  // 640.
  log->finish(1);
  reclaim_buffers(*s);
  EXPECT_EQ(s->samples_queued(), 640u);
  // Closing with 640 samples still queued resets the device once, closes it and brings the count
  // to 0.
  close_speaker(*s);
  EXPECT_EQ(log->resets, 1);
  EXPECT_EQ(log->closed, 1);
  EXPECT_EQ(s->samples_queued(), 0u);
}

TEST(VoiceSpeaker, TheCustomersVoiceFollowsTheSwitchAndRetriesAFailedOpen) {
  auto log = std::make_shared<sound::test_fake::WaveLog>();
  std::uint32_t fail = 4;
  SpeakerSlot slot;
  // The error code is read afresh at each open, so the test can let the device recover between two
  // blocks.
  slot.open_device = [&](const WAVEFORMATEX& f) { return sound::test_fake::fake_opener(log, fail)(f); };
  // The failed open is not reported to the caller. The slot stays empty, which makes the next
  // block try again.
  handle_customer_voice(slot, true, std::string(640, '\x20'));
  EXPECT_FALSE(slot.speaker);  // lost with its message
  fail = 0;
  handle_customer_voice(slot, true, std::string(640, '\x20'));
  ASSERT_TRUE(slot.speaker);
  // 640 and not 1,280: the block that met the failed open was not kept for later.
  EXPECT_EQ(slot.speaker->samples_queued(), 640u);
  // Turning the voice off closes the speaker at once, and the block that comes with the call is
  // not played.
  handle_customer_voice(slot, false, std::string(640, '\x20'));
  EXPECT_FALSE(slot.speaker);
  EXPECT_EQ(log->closed, 1);
  EXPECT_EQ(log->written.size(), 0u);  // the reset gave the block back
}

// ---- microphone ----

struct Sent {
  // The sender runs on the capture thread while the test counts, so both take this lock.
  std::mutex lock;
  std::vector<std::string> blocks;
  std::size_t count() {
    std::lock_guard l(lock);
    return blocks.size();
  }
};

TEST(VoiceMicrophone, OpenFailuresNameTheCause) {
  // Codes 2 and 4 have texts of their own, while another code such as 32 is shown by its number.
  EXPECT_EQ(microphone_error_text(2), "ni mikrofona");
  EXPECT_EQ(microphone_error_text(4),
            "mikrofona ni mogoče odpreti (uporablja ga drug program ali ga Windows ne dovoli: Nastavitve, Zasebnost, "
            "Mikrofon)");
  EXPECT_EQ(microphone_error_text(32), "mikrofona ni mogoče odpreti (waveIn 32)");
  auto log = std::make_shared<WaveInLog>();
  auto opened = open_microphone([](std::string) {}, fake_wave_in(log, 2));
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message, "ni mikrofona");
}

TEST(VoiceMicrophone, RecordedBlocksAreSentAsMuLawAndEmptyOnesGoBack) {
  auto log = std::make_shared<WaveInLog>();
  auto sent = std::make_shared<Sent>();
  // The test holds one reference and the sender another, so the count tells whether the sender has
  // been destroyed.
  auto session = std::make_shared<int>(0);  // stands for the session the sender holds
  auto opened = open_microphone(
      [sent, session](std::string mulaw) {
        std::lock_guard l(sent->lock);
        sent->blocks.push_back(std::move(mulaw));
      },
      fake_wave_in(log));
  ASSERT_TRUE(opened) << opened.error().message;
  Capture capture = std::move(opened).value();
  // Capture starts by handing over six buffers. Waiting for them gives the deliveries below
  // something to fill.
  ASSERT_TRUE(log->wait_added(6));
  ASSERT_EQ(log->opened.size(), 1u);
  EXPECT_EQ(log->opened[0].nSamplesPerSec, 16000u);
  EXPECT_EQ(log->opened[0].nChannels, 1);

  // A 440 Hz tone changes from sample to sample, so lost or shifted samples would show in the
  // comparison.
  std::vector<std::int16_t> tone(block_samples);
  for (std::size_t i = 0; i < tone.size(); ++i)
    tone[i] = static_cast<std::int16_t>(8000 * std::sin(2 * 3.14159265358979 * 440 * i / 16000.0));
  ASSERT_TRUE(log->deliver(tone));
  ASSERT_TRUE(log->deliver({}));  // nothing recorded: no message, the buffer goes back
  ASSERT_TRUE(log->deliver(std::vector<std::int16_t>(tone.begin(), tone.begin() + 100)));
  // Six buffers at the start and three handed back make nine. The check of the sent blocks relies
  // on a block being sent before its buffer goes back.
  ASSERT_TRUE(log->wait_added(9));
  // Three deliveries give two messages, as the empty one sends nothing.
  ASSERT_EQ(sent->count(), 2u);
  std::string want;
  encode_mulaw_block(tone.data(), tone.size(), want);
  EXPECT_EQ(sent->blocks[0], want);
  // Each sample becomes one byte regardless of its neighbours, so the first 100 samples encode to
  // the first 100 bytes of the full block.
  EXPECT_EQ(sent->blocks[1], want.substr(0, 100));

  // The thread must have ended when close returns, because the counts are compared right after it.
  capture.close();
  EXPECT_EQ(log->starts, 1);
  EXPECT_EQ(log->prepared, 6);
  EXPECT_EQ(log->resets, 1);
  // Each of the six prepared buffers has to be unprepared before the device goes away.
  EXPECT_EQ(log->unprepared, 6);
  EXPECT_EQ(log->closed, 1);
  // The capture object still exists here, so it is close and not its destructor that releases the
  // sender.
  EXPECT_EQ(session.use_count(), 1);  // the thread let the session go
}

TEST(VoiceMicrophone, ClosingStopsAThreadWaitingForItsBuffer) {
  auto log = std::make_shared<WaveInLog>();
  auto opened = open_microphone([](std::string) {}, fake_wave_in(log));
  ASSERT_TRUE(opened);
  // From here no block is delivered, so the thread has nothing but the close to wake it.
  ASSERT_TRUE(log->wait_added(6));
  const auto started = std::chrono::steady_clock::now();
  opened->close();
  // The bound leaves room for a slow machine, yet fails if close waits long for a recording.
  EXPECT_LT(std::chrono::steady_clock::now() - started, 2s);
  EXPECT_EQ(log->closed, 1);
}

TEST(VoiceMicrophone, AThreadThatCannotStartLeavesNothingOpen) {
  auto log = std::make_shared<WaveInLog>();
  threads::fail_starts_for_tests(true);
  auto opened = open_microphone([](std::string) {}, fake_wave_in(log));
  // The switch is turned back before the first assertion, which would leave the test on failure
  // and keep threads from starting in later tests.
  threads::fail_starts_for_tests(false);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error().message, "mikrofona ni mogoče odpreti (nit za zajem se ni začela)");
  // The count shows that the device was already open when the thread failed to start, so that path
  // has to close it.
  EXPECT_EQ(log->closed, 1);
}

}  // namespace
}  // namespace vv::voice
