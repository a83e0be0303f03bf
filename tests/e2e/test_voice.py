"""Voice end to end: the session's test script switches voice on through the
More menu, a 440 Hz tone fed to the test command's PulseAudio pipe source
reaches the agent as 641-byte voice messages (0x91) whose mu-law carries
440 Hz, the customer's voice (kind 15, 600 Hz) comes out of the null sink,
and switching voice off stops the messages. The dry run holds the voice
actions back and logs them."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import sound_rig  # noqa: E402
from sound_rig import agent_audio  # noqa: E402

VOICE = 0x10
WAIT_STEPS = 24  # steps naming no widget, 250 ms each: voice stays on about six seconds


class VoiceTest(sound_rig.SessionCase):
    def test_voice_on_sends_the_microphone_and_plays_the_customer_and_voice_off_stops(self):
        feed = sound_rig.MicrophoneFeed(440)
        try:
            script = ";".join(["r.more", "menu.73"] + ["w"] * WAIT_STEPS + ["r.more", "menu.73"])
            c = self.open_session(45, KX_TEST_INPUT="1", KX_TEST_REMOTE_SCRIPT=script, KX_HIDDEN=None)

            def voice_flags(on):
                return [t for t, flags in sound_rig.view_settings(self.server) if bool(flags & VOICE) == on]
            self.assertTrue(harness.wait_until(lambda: voice_flags(True), 90), c.log_text())
            on_at = voice_flags(True)[0]
            rec = sound_rig.Recorder(c.dir / "customer.raw")
            self.server.post("/__test/relay/voice", {"seconds": 3, "frequency": 600})
            time.sleep(3.5)
            customer = rec.stop()
            self.assertTrue(harness.wait_until(lambda: [t for t in voice_flags(False) if t > on_at], 60),
                            c.log_text())
            off_at = [t for t in voice_flags(False) if t > on_at][0]
            time.sleep(1.5)
        finally:
            feed.stop()

        voice = sound_rig.sent_messages(self.server, 0x91)
        during = [m for t, m in voice if on_at <= t <= off_at]
        self.assertGreater(len(during), 25, c.log_text())  # 40 ms each over several seconds
        self.assertEqual({len(m) for _, m in voice}, {641})
        samples = [agent_audio.mulaw_expand(b) for m in during[len(during) // 2:len(during) // 2 + 10] for b in m[1:]]
        self.assertAlmostEqual(agent_audio.dominant_frequency(samples, 16000, 380, 500), 440, delta=8.8)
        # Off: nothing follows once the capture has stopped.
        self.assertEqual([t for t, _ in voice if t > off_at + 0.5], [])

        # The customer's 600 Hz voice was played while voice was on.
        self.assertGreater(sound_rig.tone_seconds(customer), 1.5)
        stretch = sound_rig.loudest_stretch(customer, 0.25)
        self.assertAlmostEqual(agent_audio.dominant_frequency(stretch, 48000, 500, 700), 600, delta=12)

        # The dry run held the voice actions back (on, then off) and logged them.
        messages = [e[3] for e in c.log_entries() if e[1] == "input"]
        self.assertIn("frame [135, 20, 0]", messages)
        self.assertIn("frame [135, 21, 0]", messages)
        self.wait_ended(c)


if __name__ == "__main__":
    harness.unittest.main()
