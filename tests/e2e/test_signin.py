"""Sign-in end to end: the test sign-in with a remembered session, resumption,
sign-out, a refused resumption, two-step sign-in, the forgotten password, and
the realtime hub behind the main window."""
import json
import os
import re
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

CREDS = harness.TEST_USER
VK_BACK = 8


class SignInTest(harness.ServerTestCase):
    def setUp(self):
        self.server.post("/__test/reset", {})
        self.server.post("/__test/hub/reset", {})

    def env(self, **extra):
        e = {"KX_TEST_SERVER": self.server.url}
        e.update(extra)
        return e

    def requests(self, path):
        return [r for r in self.server.requests() if r["path"] == path]

    wait_until = staticmethod(harness.wait_until)

    def messages(self, c):
        return [e[3] for e in c.log_entries()]

    def sign_in_once(self, c):
        """A test sign-in with "remember" on, then the main window closed."""
        c.start(env=self.env(**CREDS))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)

    def test_test_sign_in_remembers_and_runs_the_hub(self):
        c = harness.Console()
        shot = c.dir / "login.png"
        c.start(env=self.env(KX_SHOT_LOGIN=harness.windows_path(shot), **CREDS))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertEqual(shot.read_bytes()[:8], b"\x89PNG\r\n\x1a\n")
        settings = json.loads((c.data / "settings.json").read_text("utf-8"))
        self.assertEqual((settings["server"], settings["username"], settings["remember"]),
                         (self.server.url, "tehnik", True))
        plain = c.session_plaintext()
        self.assertRegex(plain.decode("utf-8"),
                         r'^\{"refreshToken":"rt-[0-9a-f]+","server":"' + re.escape(self.server.url) + r'"\}$')
        self.assertFalse((c.data / "session.bin.next").exists())
        login = self.requests("/api/auth/login")
        self.assertEqual(len(login), 1)
        self.assertEqual(json.loads(login[0]["body"]), {"password": "Geslo.123", "username": "tehnik"})
        self.assertNotIn("Authorization", login[0]["headers"])

        # The hub: negotiate, the WebSocket with both tokens, the handshake.
        state = self.wait_until(lambda: (lambda s: s if s["records"] else None)(self.server.get("/__test/hub/state")))
        self.assertTrue(state, c.log_text())
        self.assertEqual(state["records"][0]["text"], '{"protocol":"json","version":1}')
        ws = self.requests("/hubs/events")[-1]
        # The server's record shows %2F decoded.
        self.assertRegex(ws["query"], r"^id=ct%2B[0-9a-f]{12}(%2F|/)%3D$")
        self.assertTrue(ws["headers"]["Authorization"].startswith("Bearer at-"))
        self.assertTrue(c.wait_log(lambda e: e[3] == "stanje povezave 1", 20), c.log_text())

        # Two events and one other target in one message: both events, in order.
        self.server.post("/__test/hub/push", {"records": [
            {"type": 1, "target": "event", "arguments": [{"type": "DeviceOnline", "deviceId": "d1"}]},
            {"type": 1, "target": "other", "arguments": [{"x": 1}]},
            {"type": 1, "target": "event", "arguments": [{"type": "DeviceMetrics", "deviceId": "d2"}]}]})
        self.assertTrue(c.wait_log(lambda e: e[1] == "event" and e[3] == "DeviceMetrics", 20), c.log_text())
        events = [e[3] for e in c.log_entries() if e[1] == "event"]
        self.assertEqual(events, ["DeviceOnline", "DeviceMetrics"])

        # A dropped socket: status 2, then a new connection after the pause, status 1 again.
        dropped_at = time.monotonic()
        self.server.post("/__test/hub/drop", {})
        self.assertTrue(c.wait_log(lambda e: e[3] == "stanje povezave 2", 20), c.log_text())
        self.assertTrue(self.wait_until(lambda: self.server.get("/__test/hub/state")["connections"] >= 2, 30))
        self.assertGreaterEqual(time.monotonic() - dropped_at, 4.5)
        self.assertTrue(c.wait_log(lambda e: e[3] == "stanje povezave 1" and
                                   self.messages(c).count("stanje povezave 1") == 2, 20), c.log_text())
        # The failure's event line, filed under its tag.
        self.assertTrue([e for e in c.log_entries() if e[1] == "realtime" and not e[3].startswith(("stanje", "dogodek"))],
                        c.log_text())
        self.assertFalse([m for m in self.messages(c) if "ct+" in m or "ct%2B" in m])

        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)
        self.assertIn("glavno okno zaprto (ponovna prijava: false)", self.messages(c))

    def test_second_start_resumes_and_sign_out_forgets(self):
        c = harness.Console()
        self.sign_in_once(c)
        first = c.session_plaintext()
        c.start(env=self.env())
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        msgs = self.messages(c)
        self.assertIn("prijavno okno: strežnik %s, shranjena seja da" % self.server.url, msgs)
        self.assertIn("samodejna prijava s shranjeno sejo uspela", msgs)
        self.assertEqual(len(self.requests("/api/auth/login")), 1)  # only the first start's
        second = c.session_plaintext()
        self.assertIsNotNone(second)
        self.assertNotEqual(first, second)  # rewritten with the rotated token

        self.assertTrue(c.wait_main_frame(), c.log_text())
        self.assertTrue(c.mouse(harness.MAIN_TITLE, *harness.SIGN_OUT_POINT))
        self.assertTrue(c.wait_log(lambda e: e[3] == "glavno okno zaprto (ponovna prijava: true)", 20), c.log_text())
        self.assertTrue(c.wait_window(harness.SIGNIN_TITLE))
        self.assertFalse((c.data / "session.bin").exists())
        self.assertTrue(c.wait_log(lambda e: e[3] == "prijavno okno: strežnik %s, shranjena seja ne" % self.server.url))
        self.assertTrue(c.close_window(harness.SIGNIN_TITLE))
        self.assertEqual(c.wait(), 0)

    def test_saved_session_is_left_unused(self):
        c = harness.Console()
        self.sign_in_once(c)
        saved = (c.data / "settings.json").read_text("utf-8")
        settings = json.loads(saved)
        for case, changes, extra in (("test user named, even empty", {}, {"KX_TEST_USER": ""}),
                                     ("not remembered", {"remember": False}, {}),
                                     ("another server in the settings", {"server": "https://drugi.example:8443"}, {})):
            (c.data / "settings.json").write_text(json.dumps({**settings, **changes}), "utf-8")
            c.start(env=self.env(**extra))
            self.assertTrue(c.wait_window(harness.SIGNIN_TITLE), case)
            opened = c.wait_log(lambda e: e[3].startswith("prijavno okno: strežnik "))
            self.assertEqual(opened[3], "prijavno okno: strežnik %s, shranjena seja ne" % self.server.url, case)
            self.assertTrue(c.close_window(harness.SIGNIN_TITLE))
            self.assertEqual(c.wait(), 0)
            self.assertEqual([m for m in self.messages(c) if m.startswith("prijavno okno ")][-1],
                             "prijavno okno zaprto, prijavljen: ne", case)
            # A fresh log for the next run, so that the lines read are its own.
            (c.data / "logs" / "reriziv.log").unlink()
        self.assertEqual(self.requests("/api/auth/refresh"), [])
        self.assertTrue((c.data / "session.bin").exists())

    def test_refused_resumption_deletes_the_saved_session(self):
        c = harness.Console()
        self.sign_in_once(c)
        self.server.post("/__test/script", {"method": "POST", "path": "/api/auth/refresh", "status": 401,
                                            "body": {"title": "Seja je potekla."}})
        c.start(env=self.env())
        self.assertTrue(c.wait_log(lambda e: e[3].startswith("prijava ni uspela: HTTP 401 · "), 30), c.log_text())
        self.assertFalse((c.data / "session.bin").exists())
        lines = (c.data / "prijava.log").read_text("utf-8").split("\n")
        self.assertRegex(lines[-2], r"^\d{10} Samodejna prijava: HTTP 401\.$")
        self.assertEqual(lines[-1], "")
        self.assertTrue(c.close_window(harness.SIGNIN_TITLE))
        self.assertEqual(c.wait(), 0)

    def second_step(self, method):
        token = self.server.post("/__test/signin/mfa", {"method": method})["mfaToken"]
        c = harness.Console()
        c.start(env=self.env(**CREDS))
        self.assertTrue(self.wait_until(lambda: self.requests("/api/auth/login")))
        time.sleep(1)
        return c, token

    def test_two_step_with_a_code_and_a_wrong_code(self):
        c, token = self.second_step("totp")
        self.assertTrue(c.chars(harness.SIGNIN_TITLE, "000000"))
        self.assertTrue(c.keys(harness.SIGNIN_TITLE, harness.VK_RETURN))
        self.assertTrue(c.wait_log(lambda e: e[0] == "WARN" and e[3] == "prijava ni uspela: HTTP 400 · Napačna koda.",
                                   20), c.log_text())
        self.assertTrue(c.keys(harness.SIGNIN_TITLE, *[VK_BACK] * 6))
        self.assertTrue(c.chars(harness.SIGNIN_TITLE, " 123456 "))
        self.assertTrue(c.keys(harness.SIGNIN_TITLE, harness.VK_RETURN))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        bodies = [json.loads(r["body"]) for r in self.requests("/api/auth/mfa")]
        self.assertEqual(bodies, [{"code": "000000", "mfaToken": token}, {"code": "123456", "mfaToken": token}])
        self.assertTrue(c.wait_log(lambda e: e[3] == "uporabnik tehnik prijavljen, odprem glavno okno"), c.log_text())
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)

    def test_two_step_with_a_code_by_email(self):
        c, token = self.second_step("totp")
        # Focus is in the code field; with no code the next stop is the e-mail button.
        self.assertTrue(c.keys(harness.SIGNIN_TITLE, harness.VK_TAB, harness.VK_RETURN))
        self.assertTrue(self.wait_until(lambda: self.server.get("/__test/counters").get("mfa_email") == 1, 20))
        self.assertEqual(json.loads(self.requests("/api/auth/mfa/email")[0]["body"]), {"mfaToken": token})
        time.sleep(0.5)
        # From the e-mail button round to the code field: close, minimise, code.
        self.assertTrue(c.keys(harness.SIGNIN_TITLE, harness.VK_TAB, harness.VK_TAB, harness.VK_TAB))
        self.assertTrue(c.chars(harness.SIGNIN_TITLE, "123456"))
        self.assertTrue(c.keys(harness.SIGNIN_TITLE, harness.VK_RETURN))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)

    def test_refusal_with_a_very_long_text_is_shown(self):
        # The server's words go into the message box whatever their length.
        title = "Prijava zavrnjena: " + "razlog " * 15000
        self.server.post("/__test/script", {"method": "POST", "path": "/api/auth/login", "status": 401,
                                             "body": {"title": title}})
        c = harness.Console()
        c.start(env=self.env(**CREDS))
        refused = "prijava ni uspela: HTTP 401 · Prijava zavrnjena: razlog"
        self.assertTrue(c.wait_log(lambda e: e[0] == "WARN" and e[3].startswith(refused), 30), c.log_text()[-2000:])
        time.sleep(2)  # a few frames with the text in the box
        self.assertIsNone(c.proc.poll(), c.log_text()[-2000:])
        self.assertTrue(c.close_window(harness.SIGNIN_TITLE))
        self.assertEqual(c.wait(), 0)
        self.assertNotIn("PANIKA", c.log_text())

    def test_forgotten_password(self):
        c = harness.Console()
        c.start(env=self.env())
        self.assertTrue(c.wait_window(harness.SIGNIN_TITLE))
        time.sleep(1)
        self.assertTrue(c.chars(harness.SIGNIN_TITLE, "  tehnik "))
        # From the user name: password, switch, sign-in button, forgotten-password button.
        self.assertTrue(c.keys(harness.SIGNIN_TITLE, *[harness.VK_TAB] * 4, harness.VK_RETURN))
        self.assertTrue(self.wait_until(lambda: self.server.get("/__test/counters").get("forgot") == 1, 20),
                        c.log_text())
        forgot = self.requests("/api/auth/forgot")[0]
        self.assertEqual(json.loads(forgot["body"]), {"login": "tehnik"})
        # Not signed in yet: no bearer at all, not an empty one.
        self.assertNotIn("Authorization", forgot["headers"])
        self.assertEqual(self.requests("/api/auth/login"), [])
        self.assertTrue(c.close_window(harness.SIGNIN_TITLE))
        self.assertEqual(c.wait(), 0)


if __name__ == "__main__":
    unittest.main(verbosity=2)
