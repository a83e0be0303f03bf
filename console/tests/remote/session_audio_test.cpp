// The session's sound and voice: the dispatcher hands kinds 12 and 15 to their
// players, a failed sound configuration turns sound off with the notice and
// tells the agent, and the sound and voice commands.
#include <gtest/gtest.h>

#include "gfx/test_helpers.h"
#include "remote/session_audio.h"
#include "sound/fake_audio_transform.h"
#include "sound/fake_wave.h"
#include "voice/fake_wave_in.h"

namespace vv::remote {
namespace {

using namespace std::chrono_literals;

// Sends messages straight to the dispatcher on the test's own thread. The decoder and both wave
// outputs are fakes that write to logs the fixture shares with them, so a test can see what was
// decoded, played or closed without a sound device.
class SessionAudio : public ::testing::Test {
 protected:
  void SetUp() override {
    test::init_com();
    test::open_test_log();
    session = new_session_state(OwnedHandle{}, false);
    session->connected.store(true);
    c = make_decode_context(session, nullptr);
    c.audio.make_decoder = sound::test_fake::fake_factory(decoder);
    c.audio.open_device = sound::test_fake::fake_opener(speakers);
    c.voice.open_device = sound::test_fake::fake_opener(voice_out);
  }
  // Empties the outgoing queue, so each call returns only what was queued since the last one. The
  // exact comparisons in the tests rely on this.
  std::vector<std::string> sent() {
    std::vector<std::string> out;
    while (auto m = take_outgoing(*session)) out.push_back(*m);
    return out;
  }
  std::optional<std::string> notice() {
    std::lock_guard lock(session->notice.lock);
    return session->notice.value.text;
  }
  static std::string view(std::uint32_t flags) { return session::encode_view_settings(flags); }
  // Without a decoder for pictures in the flags' 0x04: the session's own rule.
  static std::uint32_t h264() { return media_foundation_present() ? session::view_flag_h264 : 0; }

  Session session;
  DecodeContext c;
  std::shared_ptr<sound::test_fake::TransformLog> decoder = std::make_shared<sound::test_fake::TransformLog>();
  std::shared_ptr<sound::test_fake::WaveLog> speakers = std::make_shared<sound::test_fake::WaveLog>();
  std::shared_ptr<sound::test_fake::WaveLog> voice_out = std::make_shared<sound::test_fake::WaveLog>();
};

TEST_F(SessionAudio, SoundMessagesReachThePlayerWhileSoundIsOn) {
  session->sound_on.store(true);
  // The third byte tells a configuration, 1, from a frame, 0. The configuration alone is enough to
  // create the player.
  EXPECT_FALSE(handle_session_message(c, std::string("\x0c\x01\x01\x11\x90", 5)));
  ASSERT_TRUE(c.audio.player);
  decoder->script = {sound::test_fake::Out::Pcm};
  // The length is given because the zero byte would otherwise end the string, and the literal is
  // split so that the f of "frame" is not read as part of the hex escape.
  handle_session_message(c, std::string("\x0c\x01\x00" "frame", 8));
  EXPECT_EQ(decoder->inputs, 1);
  EXPECT_EQ(speakers->written.size(), 1u);
  EXPECT_TRUE(sent().empty());
  // A 3-byte message is under the kind's minimum.
  handle_session_message(c, std::string("\x0c\x01\x00", 3));
  EXPECT_EQ(decoder->inputs, 1);
  // Clearing the flag does not remove the player by itself; that happens when the next sound
  // message is handled.
  session->sound_on.store(false);
  handle_session_message(c, std::string("\x0c\x01\x00" "frame", 8));
  EXPECT_FALSE(c.audio.player);
}

TEST_F(SessionAudio, AFailedConfigurationTurnsSoundOffTellsTheAgentAndShowsTheNotice) {
  session->sound_on.store(true);
  session->voice_on.store(true);
  // Read before the message is handled, so the notice's expiry, counted from a later moment, is at
  // least 5 s away. The upper bound leaves a second for the handling.
  const auto before = std::chrono::steady_clock::now();
  handle_session_message(c, std::string("\x0c\x01\x01\x12", 4));  // a configuration of one byte
  EXPECT_FALSE(session->sound_on.load());
  EXPECT_FALSE(c.audio.player);
  // Voice was on and stays in the flags; only the sound bit is gone.
  EXPECT_EQ(sent(), std::vector<std::string>{view(session::view_flag_base | h264() | session::view_flag_voice)});
  EXPECT_EQ(notice(), std::string("Zvoka na tem računalniku ni mogoče predvajati."));
  // Locked only after notice() has returned, since that helper takes the same lock.
  std::lock_guard lock(session->notice.lock);
  const auto left = session->notice.value.expires - before;
  EXPECT_GE(left, 5s);
  EXPECT_LT(left, 6s);
}

TEST_F(SessionAudio, AfterAFallBackToTilesTheWordAsksForNoH264) {
  session->sound_on.store(true);
  session->h264_failed.store(true);
  // The 13 is made of the low three bits of 0x16, 110, and the top bit of 0x90, 1: together 1101.
  handle_session_message(c, std::string("\x0c\x01\x01\x16\x90", 5));  // index 13
  EXPECT_EQ(sent(), std::vector<std::string>{view(session::view_flag_base)});
}

// A voice message carries one byte per sample after its kind, so 640 bytes queue 640 samples, or
// 40 ms at 16,000 a second. Messages that arrive while voice is off are dropped, and the first of
// them after a switch-off also closes the speaker.
TEST_F(SessionAudio, TheCustomersVoicePlaysOnlyWhileVoiceIsOn) {
  handle_session_message(c, "\x0f" + std::string(640, '\x80'));
  EXPECT_FALSE(c.voice.speaker);
  session->voice_on.store(true);
  handle_session_message(c, "\x0f" + std::string(640, '\x80'));
  ASSERT_TRUE(c.voice.speaker);
  EXPECT_EQ(c.voice.speaker->samples_queued(), 640u);
  ASSERT_EQ(voice_out->opened.size(), 1u);
  EXPECT_EQ(voice_out->opened[0].nSamplesPerSec, 16000u);
  handle_session_message(c, std::string("\x0f", 1));  // under the minimum
  EXPECT_EQ(c.voice.speaker->samples_queued(), 640u);
  session->voice_on.store(false);
  handle_session_message(c, "\x0f" + std::string(640, '\x80'));
  EXPECT_FALSE(c.voice.speaker);
  EXPECT_EQ(voice_out->closed, 1);
}

TEST_F(SessionAudio, TheSoundToggleFlipsTellsTheAgentAndSaysSo) {
  kit::Ui ui;
  toggle_sound(ui, *session);
  EXPECT_TRUE(session->sound_on.load());
  // The flag in the session flips on any machine, but the agent is asked for sound only where
  // Media Foundation is present.
  const std::uint32_t sound = media_foundation_present() ? session::view_flag_sound : 0;
  EXPECT_EQ(sent(), std::vector<std::string>{view(session::view_flag_base | h264() | sound)});
  ASSERT_EQ(ui.toasts.size(), 1u);
  EXPECT_EQ(ui.toasts[0].text, "Zvok je vklopljen.");
  // Tiles only takes the H.264 bit out as well, so the second toggle leaves just the base flags.
  session->tiles_only.store(true);
  toggle_sound(ui, *session);
  EXPECT_FALSE(session->sound_on.load());
  EXPECT_EQ(sent(), std::vector<std::string>{view(session::view_flag_base)});
  EXPECT_EQ(ui.toasts.back().text, "Zvok je izklopljen.");
}

TEST_F(SessionAudio, VoiceOnOpensTheMicrophoneAndSendsItsBlocksOffStopsIt) {
  kit::Ui ui;
  auto mic = std::make_shared<voice::test_fake::WaveInLog>();
  std::optional<voice::Capture> microphone;
  toggle_voice(ui, session, microphone, voice::test_fake::fake_wave_in(mic));
  ASSERT_TRUE(microphone);
  EXPECT_TRUE(session->voice_on.load());
  // The order is part of the check: the view settings go first, then action 20. Switching off
  // sends the settings followed by action 21.
  EXPECT_EQ(sent(), (std::vector<std::string>{view(session::view_flag_base | h264() | session::view_flag_voice),
                                              session::encode_action(20, 0)}));
  EXPECT_EQ(notice(), std::string("Pogovor je vklopljen. Stranka sliši vaš glas; njen mikrofon se vklopi šele po njenem "
                                  "kliku."));
  ASSERT_TRUE(mic->deliver(std::vector<std::int16_t>(640, 1000)));
  std::vector<std::string> voice;
  // The block need not be in the queue when deliver returns, so this polls for up to 2 s.
  for (int i = 0; i < 200 && voice.empty(); ++i) {
    voice = sent();
    std::this_thread::sleep_for(10ms);
  }
  ASSERT_EQ(voice.size(), 1u);
  // The kind byte and 640 samples of one byte each. For 1000: adding the bias of 132 gives 1132,
  // which lies in segment 3 with step 1, so 0x31, and inverting the bits gives 0xCE.
  EXPECT_EQ(voice[0], "\x91" + std::string(640, '\xCE'));  // 1000 in μ-law is 0xCE

  toggle_voice(ui, session, microphone, voice::test_fake::fake_wave_in(mic));
  EXPECT_FALSE(microphone);
  EXPECT_EQ(mic->closed, 1);
  EXPECT_FALSE(session->voice_on.load());
  EXPECT_EQ(sent(), (std::vector<std::string>{view(session::view_flag_base | h264()), session::encode_action(21, 0)}));
  EXPECT_EQ(notice(), std::string("Pogovor je izklopljen."));
  // Voice reports its changes through the session's notice, unlike the sound toggle, which uses
  // toasts.
  EXPECT_TRUE(ui.toasts.empty());
}

// The 4 makes the fake device refuse to open. A refusal must leave no trace in the session: the
// flag stays off, the agent hears nothing and no notice appears, so the technician learns of it
// only from the error toast.
TEST_F(SessionAudio, AMicrophoneThatCannotOpenChangesNothing) {
  kit::Ui ui;
  auto mic = std::make_shared<voice::test_fake::WaveInLog>();
  std::optional<voice::Capture> microphone;
  toggle_voice(ui, session, microphone, voice::test_fake::fake_wave_in(mic, 4));
  EXPECT_FALSE(microphone);
  EXPECT_FALSE(session->voice_on.load());
  EXPECT_TRUE(sent().empty());
  EXPECT_FALSE(notice());
  ASSERT_EQ(ui.toasts.size(), 1u);
  EXPECT_EQ(ui.toasts[0].kind, kit::ToastKind::Error);
  EXPECT_EQ(ui.toasts[0].text,
            "Pogovor ni mogoč: mikrofona ni mogoče odpreti (uporablja ga drug program ali ga Windows ne dovoli: "
            "Nastavitve, Zasebnost, Mikrofon).");
}

}  // namespace
}  // namespace vv::remote
