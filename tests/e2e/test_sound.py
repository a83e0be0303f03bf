"""The customer's sound end to end: with KX_TEST_SOUND the console asks the
agent for sound, the test agent streams AAC-LC of a 1 kHz tone made by ffmpeg,
and the tone comes out of the test command's PulseAudio null sink through
Wine's pulse driver. A burst of several seconds plays only its last half
second or so; a configuration that cannot be played, a missing decoder and a
missing sound device each turn sound off while the session runs on."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import sound_rig  # noqa: E402
from sound_rig import agent_audio  # noqa: E402

SOUND = 0x08


class SoundTest(sound_rig.SessionCase):
    def sound_streams(self, n):
        return harness.wait_until(lambda: self.server.get("/__test/relay/state")["sound_sent"] >= n, 90)

    def record(self, name, request, settle=1.5):
        """The monitor's left channel while the agent streams the request."""
        sent = self.server.get("/__test/relay/state")["sound_sent"]
        rec = sound_rig.Recorder(self.c.dir / name)
        self.server.post("/__test/relay/sound", request)
        self.assertTrue(self.sound_streams(sent + 1), self.c.log_text())
        time.sleep(settle)
        return rec.stop()

    def test_tone_plays_a_backlog_is_dropped_and_a_bad_configuration_turns_sound_off(self):
        self.c = self.open_session(70, KX_TEST_SOUND="1")
        self.assertTrue(all(flags & SOUND for _, flags in sound_rig.view_settings(self.server)))

        # Four seconds in real time: it plays, at 1 kHz within 2 %. Beside a full test
        # run Wine's audio threads starve and each stall drops a backlog of up to half a
        # second, so only half the stream is sure to be heard.
        samples = self.record("tone.raw", {"seconds": 4, "rate": 48000, "channels": 2, "lead_in": 1})
        played = sound_rig.tone_seconds(samples)
        self.assertGreater(played, 2.0, sound_rig.envelope(samples))
        stretch = sound_rig.loudest_stretch(samples, 0.25)
        self.assertAlmostEqual(agent_audio.dominant_frequency(stretch, 48000, 900, 1100), 1000, delta=20)
        messages = self.log_messages(self.c)
        self.assertIn("config: decoder and speakers ready", messages)
        self.assertIn("frames 1", messages)

        # Six seconds at once: whatever is queued beyond half a second is dropped
        # with each new block, so only the end of it (and what played meanwhile) is heard.
        samples = self.record("burst.raw", {"seconds": 6, "rate": 48000, "channels": 2, "burst": True}, settle=3)
        burst = sound_rig.tone_seconds(samples)
        self.assertGreater(burst, 0.2, sound_rig.envelope(samples))
        self.assertLess(burst, 2.0, sound_rig.envelope(samples))

        # A configuration of sampling-frequency index 13: sound off, the agent is told, the session runs on.
        before = len(sound_rig.view_settings(self.server))
        self.server.post("/__test/relay/send", {"hex": ["0c01011690"]})
        self.assertTrue(harness.wait_until(lambda: len(sound_rig.view_settings(self.server)) > before, 30),
                        self.c.log_text())
        self.assertFalse(sound_rig.view_settings(self.server)[-1][1] & SOUND)
        self.assertIn("config: unknown sample rate", self.log_messages(self.c))
        acks = len(self.server.get("/__test/relay/state")["acks"])
        self.server.post("/__test/relay/picture", {})
        self.assertTrue(harness.wait_until(lambda: len(self.server.get("/__test/relay/state")["acks"]) > acks, 30))
        # Frames after that are not played: sound is off.
        samples = self.record("after.raw", {"seconds": 1, "rate": 48000, "channels": 2})
        self.assertEqual(sound_rig.tone_seconds(samples), 0)
        self.wait_ended(self.c)

    def failed_configuration(self, env, logged):
        self.c = self.open_session(40, KX_TEST_SOUND="1", **env)
        before = len(sound_rig.view_settings(self.server))
        self.server.post("/__test/relay/sound", {"seconds": 1, "rate": 48000, "channels": 2})
        self.assertTrue(harness.wait_until(lambda: len(sound_rig.view_settings(self.server)) > before, 60),
                        self.c.log_text())
        self.assertFalse(sound_rig.view_settings(self.server)[-1][1] & SOUND)
        self.assertTrue(any(m.startswith(logged) for m in self.log_messages(self.c)), self.c.log_text())
        self.assertTrue(self.sound_streams(1))
        self.assertFalse(any(m.startswith("frames ") for m in self.log_messages(self.c)))
        # The session goes on: pictures are still taken and acknowledged.
        acks = len(self.server.get("/__test/relay/state")["acks"])
        self.server.post("/__test/relay/picture", {})
        self.assertTrue(harness.wait_until(lambda: len(self.server.get("/__test/relay/state")["acks"]) > acks, 30))
        self.wait_ended(self.c)

    def test_a_decoder_that_cannot_be_made_turns_sound_off(self):
        # Without Wine's GStreamer bridge there is no AAC (nor H.264) decoder: the pictures are tiles anyway.
        self.failed_configuration({"WINEDLLOVERRIDES": "mscoree,mshtml=;winegstreamer="},
                                  "config: dekodirnika AAC ni mogoče ustvariti")

    def test_a_device_that_cannot_open_turns_sound_off(self):
        # No PulseAudio there and no ALSA driver: no wave-out device at all.
        self.failed_configuration({"PULSE_SERVER": "unix:" + str(harness.BUILD / "pulse" / "absent"),
                                   "WINEDLLOVERRIDES": "mscoree,mshtml=;winealsa.drv="},
                                  "config: no sound output")


if __name__ == "__main__":
    harness.unittest.main()
