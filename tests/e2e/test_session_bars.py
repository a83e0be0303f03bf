"""The session window's bars on the real window: F11 enters full screen over
the whole monitor with its toast and F11 again puts the window back where it
was; "Predaj upravljanje" while the server fails the collaborators request
shows the "Sodelavci" message and hands nothing off."""
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import session_rig  # noqa: E402

VK_F11 = 122
FULL_SCREEN_TOAST = "Celozaslonski prikaz: orodja so na zgornjem robu zaslona (izhod: F11)."
# The test display is one 1920 x 1080 screen.
MONITOR = (0, 0, 1920, 1080)


class SessionBarsTest(harness.ServerTestCase):
    def setUp(self):
        session_rig.prepare(self.server, ["devices.view", "devices.connect"])

    def client_rect(self, c, title):
        """(left, top, width, height) of the window's client area on the screen."""
        out = c.dir / "client.txt"
        if out.exists():
            out.unlink()
        if c.winctl("client", c.own(title), harness.windows_path(out)) != 0 or not out.exists():
            return None
        return tuple(int(v) for v in out.read_text().split())

    def window_size(self, c, title):
        out = c.dir / "size.txt"
        if out.exists():
            out.unlink()
        if c.winctl("size", c.own(title), harness.windows_path(out)) != 0 or not out.exists():
            return None
        return tuple(int(v) for v in out.read_text().split()[:2])

    def toasts(self, c, text):
        return [e for e in c.log_entries() if e[1] == "toast" and e[3] == text]

    def test_f11_twice_enters_full_screen_and_returns_to_the_former_placement(self):
        c = harness.Console()
        _, title = session_rig.open_session(self, c, dict(KX_TEST_SECONDS="60"))
        before, size_before = self.client_rect(c, title), self.window_size(c, title)
        self.assertTrue(before and size_before, c.log_text())
        self.assertNotEqual(before, MONITOR)

        self.assertTrue(c.keys(title, VK_F11))
        full = harness.wait_until(lambda: self.client_rect(c, title) == MONITOR, 30)
        self.assertTrue(full, (self.client_rect(c, title), c.log_text()))
        self.assertTrue(harness.wait_until(lambda: self.toasts(c, FULL_SCREEN_TOAST), 30), c.log_text())

        self.assertTrue(c.keys(title, VK_F11))
        back = harness.wait_until(lambda: self.client_rect(c, title) == before, 30)
        self.assertTrue(back, (self.client_rect(c, title), before, c.log_text()))
        self.assertEqual(self.window_size(c, title), size_before)
        harness.time.sleep(1)
        # Leaving full screen shows no toast.
        self.assertEqual(len(self.toasts(c, FULL_SCREEN_TOAST)), 1)
        session_rig.close_session(self, c, title)

    def test_a_failed_collaborators_request_shows_the_sodelavci_message_and_hands_nothing_off(self):
        self.server.post("/__test/relay/config", {"collaborators_fail": True})
        c = harness.Console()
        _, title = session_rig.open_session(self, c, dict(KX_TEST_SECONDS="60"))
        # "Predaj upravljanje" on the band's row, 10 DIPs after the third toggle (96 DPI: pixels are DIPs).
        self.assertTrue(c.mouse(title, 680, 62))
        asked = harness.wait_until(
            lambda: [r for r in self.server.requests() if r["path"].endswith("/collaborators")], 30)
        self.assertTrue(asked, c.log_text())
        # The message is a dialog window of its own titled "Sodelavci" with the server's error text.
        self.assertTrue(c.wait_window("Sodelavci", 30), c.log_text())
        failed = [e for e in c.log_entries() if e[1] == "api" and "/collaborators" in e[3]]
        self.assertTrue(failed and "Seznam sodelavcev ni na voljo." in failed[-1][3], c.log_text())
        self.assertFalse([e for e in c.log_entries() if e[1] == "collaborators"], c.log_text())
        self.assertTrue(c.close_window("Sodelavci"))
        harness.time.sleep(2)
        self.assertFalse([r for r in self.server.requests() if r["path"].endswith("/handoff")])
        session_rig.close_session(self, c, title)

    def test_the_picture_takes_clicks_while_the_chat_box_holds_the_keys(self):
        c = harness.Console()
        _, title = session_rig.open_session(self, c, dict(KX_TEST_SECONDS="60"))
        # "r.chat", the second toggle on the band's row, 36 DIPs after "r.sound" at 503: the chat
        # opens with its input box holding the keys.
        self.assertTrue(c.mouse(title, 555, 62))
        harness.time.sleep(1)
        first = len(self.server.get("/__test/relay/state")["received"])
        # A click on the picture, left of the 340-DIP pane.
        self.assertTrue(c.mouse(title, 300, 400))

        def buttons():
            got = [bytes.fromhex(r["hex"]) for r in self.server.get("/__test/relay/state")["received"][first:]]
            return [m[5:7] for m in got if len(m) == 7 and m[0] == 0x82]
        self.assertTrue(harness.wait_until(lambda: len(buttons()) >= 2, 30), (buttons(), c.log_text()))
        self.assertEqual(buttons(), [b"\x00\x01", b"\x00\x00"])
        session_rig.close_session(self, c, title)


if __name__ == "__main__":
    unittest.main()
