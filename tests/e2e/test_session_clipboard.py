"""The session's clipboard end to end: the customer's text reaches the local
clipboard and is not sent back, local text reaches the agent once, a
customer picture beyond the size limits is refused and a small one is
written locally without an echo."""
import os
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import session_rig  # noqa: E402


class SessionClipboardTest(harness.ServerTestCase):
    def setUp(self):
        session_rig.prepare(self.server, ["devices.view", "devices.connect"])

    def clip_text(self, c):
        out = c.dir / "clip.txt"
        if out.exists():
            out.unlink()
        if c.winctl("clipget", harness.windows_path(out)) != 0 or not out.exists():
            return None
        return out.read_bytes().decode("utf-8")

    def test_text_and_pictures_both_ways_without_echo(self):
        c = harness.Console()
        device, title = session_rig.open_session(self, c, {"KX_TEST_SECONDS": "90"})
        own = c.own(title)

        session_rig.send(self.server, 4, "Pozdrav od stranke – č".encode())
        self.assertTrue(harness.wait_until(lambda: self.clip_text(c) == "Pozdrav od stranke – č", 30), c.log_text())

        self.assertEqual(c.winctl("clipset", "Besedilo tehnika"), 0)
        c.winctl("front", own)

        def ours():
            return [p for p in session_rig.sent(self.server, 0x86) if p == "Besedilo tehnika".encode()]
        self.assertTrue(harness.wait_until(ours, 30), c.log_text())
        # Activating again with the same clipboard sends nothing more.
        c.winctl("front", c.own(harness.MAIN_TITLE))
        c.winctl("front", own)
        time.sleep(2)
        self.assertEqual(len(ours()), 1, session_rig.sent(self.server, 0x86))
        self.assertNotIn("Pozdrav od stranke – č".encode(), session_rig.sent(self.server, 0x86))

        # A picture that claims to be larger than any allowed is refused: the clipboard keeps its text.
        session_rig.send(self.server, 11, session_rig.png(2, 2, declared=(40000, 40000)))
        time.sleep(3)
        self.assertEqual(self.clip_text(c), "Besedilo tehnika")
        # A small one replaces it and is not sent back.
        session_rig.send(self.server, 11, session_rig.png(8, 6))
        self.assertTrue(harness.wait_until(lambda: self.clip_text(c) is None, 30), c.log_text())
        c.winctl("front", own)
        time.sleep(2)
        self.assertEqual(session_rig.sent(self.server, 0x8D), [])
        session_rig.close_session(self, c, title)


if __name__ == "__main__":
    unittest.main()
