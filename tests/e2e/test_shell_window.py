"""The main window end to end: its size and title, the start requests sent
once each, the settings written back when it ends, and the sign-out that
deletes the saved sign-in and tells the server even when it answers 500."""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

CREDS = harness.TEST_USER
START_PATHS = ["/api/ravik/status", "/api/notifications", "/api/dashboard", "/api/devices"]


class ShellWindowTest(harness.ServerTestCase):
    def setUp(self):
        self.server.post("/__test/reset", {})
        self.server.post("/__test/shell", {"reset": True})
        self.server.post("/__test/hub/reset", {})

    def env(self):
        return dict(CREDS, KX_TEST_SERVER=self.server.url)

    def requests(self, path):
        return self.server.requests_to(path)

    wait_until = staticmethod(harness.wait_until)

    def test_start_requests_size_and_settings_written_back(self):
        c = harness.Console()
        c.start(env=self.env())
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(self.wait_until(lambda: all(self.requests(p) for p in START_PATHS)), self.server.requests())
        # Frames later (each pushed event is logged by a frame) each is still asked once.
        self.assertTrue(c.wait_log(lambda e: e[3] == "stanje povezave 1", 20), c.log_text())
        for n in range(3):
            self.server.post("/__test/hub/push", {"records": [
                {"type": 1, "target": "event", "arguments": [{"type": "Probe%d" % n}]}]})
            name = "Probe%d" % n
            self.assertTrue(c.wait_log(lambda e: e[1] == "event" and e[3] == name, 20), c.log_text())
        for path in START_PATHS:
            self.assertEqual(len(self.requests(path)), 1, path)
        devices = self.requests("/api/devices")[0]
        self.assertEqual(devices["query"], "page=1&pageSize=1000")
        self.assertTrue(devices["headers"]["Authorization"].startswith("Bearer at-"))
        size_file = c.dir / "size.txt"
        self.assertEqual(c.winctl("size", c.own(harness.MAIN_TITLE), harness.windows_path(size_file)), 0)
        self.assertEqual(size_file.read_text(), "1380 860 96")
        self.assertIn("stran Poveži", [e[3] for e in c.log_entries() if e[1] == "ui"])

        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)
        settings = json.loads((c.data / "settings.json").read_text("utf-8"))
        self.assertEqual(settings["folded"],
                         ["VARNOST IN KOPIJE", "PROGRAMI IN ORODJA", "OMREŽJE", "NAMESTITEV IN IZDAJE"])
        self.assertEqual(settings["deviceColumns"], [])
        self.assertTrue((c.data / "session.bin").exists())  # closing is not signing out
        self.assertEqual(self.requests("/api/auth/logout"), [])

    def sign_out(self, c):
        self.assertTrue(c.wait_main_frame(), c.log_text())
        self.assertTrue(c.wait_log(lambda e: e[3] == "glavno okno zaprto (ponovna prijava: true)", 30), c.log_text())
        self.assertTrue(c.wait_window(harness.SIGNIN_TITLE))

    def test_sign_out_deletes_the_session_and_posts_the_logout_even_on_500(self):
        for status in (200, 500):
            with self.subTest(status=status):
                self.server.post("/__test/reset", {})
                if status != 200:
                    self.server.post("/__test/script", {"method": "POST", "path": "/api/auth/logout",
                                                        "status": status, "body": {"title": "Napaka strežnika."}})
                c = harness.Console()
                # The sign-out button, once the start requests have had their time.
                c.start(env=dict(self.env(), KX_TEST_SCRIPT="w;w;w;w;click:signout"))
                self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
                harness.refuse_next_sign_in(self.server)
                saved = json.loads(c.session_plaintext().decode("utf-8"))
                self.assertTrue(self.wait_until(lambda: self.requests("/api/devices")))
                self.sign_out(c)
                self.assertFalse((c.data / "session.bin").exists())
                logout = self.wait_until(lambda: self.requests("/api/auth/logout"))
                self.assertEqual(len(logout), 1)
                self.assertEqual(json.loads(logout[0]["body"]), {"refreshToken": saved["refreshToken"]})
                self.assertTrue(logout[0]["headers"]["Authorization"].startswith("Bearer at-"))
                self.assertNotIn(saved["refreshToken"], c.log_text())
                settings = json.loads((c.data / "settings.json").read_text("utf-8"))
                self.assertIn("folded", settings)
                self.assertTrue(c.close_window(harness.SIGNIN_TITLE))
                self.assertEqual(c.wait(), 0)


if __name__ == "__main__":
    unittest.main()
