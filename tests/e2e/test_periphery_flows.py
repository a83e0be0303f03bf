"""The main window's short flows end to end: two-step enrolment started from
the settings page's account card ends in the recovery codes; the sidebar's
"Posnetki sej" lists the finished sessions, "Predvajaj" downloads the chosen
one, and a session without a recording says so in a message; the bell's panel
keeps its local change when the server refuses it."""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

USER = {"id": "u-tehnik", "username": "tehnik", "displayName": "Tehnik Test", "roles": ["Tehnik"],
        "permissions": ["devices.view", "sessions.view", "audit.view", "tickets.view", "tickets.edit"]}


class PeripheryFlowsTest(harness.ServerTestCase):
    def setUp(self):
        self.server.post("/__test/reset", {})
        self.server.post("/__test/shell", {"reset": True})
        self.server.post("/__test/periphery", {"reset": True})
        tokens = self.server.post("/__test/auth/issue", {})
        self.server.post("/__test/script", {"method": "POST", "path": "/api/auth/login", "status": 200,
                                            "body": {"tokens": tokens, "user": USER}})

    def run_script(self, c, script, last):
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_SCRIPT=";".join(script)))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(harness.wait_until(lambda: "step " + last in c.event_lines(), 120), c.event_lines())

    def test_enrolment_ends_in_the_recovery_codes(self):
        c = harness.Console()
        card, codes, after = c.dir / "racun.txt", c.dir / "kode.txt", c.dir / "potem.txt"
        w = harness.windows_path
        script = ["w", "w", "page:Nastavitve", "w", "w", "dump:" + w(card), "w", "click:acct.2", "w", "w", "w",
                  "key:9", "type:123456", "w", "click:dlg.ok", "w", "w", "w", "dump:" + w(codes), "w", "w",
                  "click:dlg.ok", "w", "w", "w", "dump:" + w(after), "w", "w",
                  "expect:Dvostopenjska prijava vklopljena"]
        self.run_script(c, script, "expect:Dvostopenjska prijava vklopljena")
        shown = card.read_text("utf-8").split("\n")
        for text in ("Tehnik Test", "Spremeni ime", "Spremeni geslo", "Vklopi dvostopenjsko preverjanje",
                     "Dvostopenjska prijava izklopljena"):
            self.assertIn(text, shown)
        setup = self.server.requests_to("/api/auth/mfa/setup")
        self.assertEqual([r["method"] for r in setup], ["POST"])
        enabled = self.server.requests_to("/api/auth/mfa/enable")
        self.assertEqual(len(enabled), 1, c.event_lines())
        self.assertEqual(json.loads(enabled[0]["body"]), {"code": "123456"})
        dialog = codes.read_text("utf-8").split("\n")
        self.assertIn("Dvostopenjska prijava je vklopljena", dialog)
        # The dump file keeps one text a line: the codes follow the message's first line.
        first = "Rezervne kode (vsaka deluje enkrat, če izgubite telefon). Shranite jih na varno – ne bodo več prikazane:"
        self.assertIn(first, dialog)
        self.assertEqual(dialog[dialog.index(first) + 1:dialog.index(first) + 3], ["aaaa-1111", "bbbb-2222"])
        # The user record read again shows two-step sign-in as on.
        later = after.read_text("utf-8").split("\n")
        self.assertIn("Dvostopenjska prijava vklopljena", later)
        self.assertIn("Izklopi dvostopenjsko preverjanje", later)
        self.assertNotIn("Vklopi dvostopenjsko preverjanje", later)
        self.assertTrue(harness.wait_until(lambda: "PASS expect Dvostopenjska prijava vklopljena" in c.event_lines(), 10))
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)

    def test_a_ticket_is_taken_over_prioritised_and_answered(self):
        c = harness.Console()
        pane = c.dir / "zahtevek.txt"
        w = harness.windows_path
        script = ["w", "w", "page:Zahtevki", "w", "w", "row:0", "w", "w", "w", "click:tk.act.0", "w", "w", "w",
                  "click:tk.pri.3", "w", "w", "w", "click:tk.reply", "type:Pozdravljeni, pridem ob 10h.", "w",
                  "click:tk.answer", "w", "w", "w", "w", "dump:" + w(pane), "w", "w", "expect:pridem ob 10h"]
        self.run_script(c, script, "expect:pridem ob 10h")
        periphery = self.server.get("/__test/periphery")
        self.assertEqual(periphery["ticket_changes"], [{"id": "tk-1", "body": {"assignToMe": True}},
                                                       {"id": "tk-1", "body": {"priority": "urgent"}}],
                         c.event_lines())
        self.assertEqual(periphery["comments"], [{"id": "tk-1", "body": {"internal": False,
                                                                         "text": "Pozdravljeni, pridem ob 10h."}}])
        # Loaded again after the answer: the conversation ends with it.
        self.assertTrue(harness.wait_until(lambda: "PASS expect pridem ob 10h" in c.event_lines(), 10), c.event_lines())
        shown = pane.read_text("utf-8").split("\n")
        self.assertIn("Z-101 · Tiskalnik ne tiska", shown)
        self.assertTrue(any(t.startswith("Nujno · Novo · rok ") for t in shown), shown)
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)

    def test_a_session_without_a_recording_says_so(self):
        self.server.post("/__test/script", {"method": "GET", "path": "/api/sessions", "status": 200, "body": {
            "items": [{"id": "rec-none", "deviceName": "Pisarna 1", "startedAt": "2026-03-05T09:07:31Z",
                       "endedAt": "2026-03-05T09:30:00Z"},
                      {"id": "ses-open", "deviceName": "Blagajna", "startedAt": "2026-03-06T08:00:00Z"}]}})
        c = harness.Console()
        listed, message = c.dir / "seznam.txt", c.dir / "sporocilo.txt"
        w = harness.windows_path
        script = ["w", "w", "w", "click:recordings", "w", "w", "w", "dump:" + w(listed), "w", "w", "click:dlg.ok",
                  "w", "w", "w", "w", "dump:" + w(message), "w", "w", "expect:Za to sejo ni posnetka."]
        self.run_script(c, script, "expect:Za to sejo ni posnetka.")
        self.assertTrue(harness.wait_until(lambda: "PASS expect Za to sejo ni posnetka." in c.event_lines(), 10),
                        c.event_lines())
        shown = listed.read_text("utf-8").split("\n")
        for text in ("Posnetki sej", "Predvajanje je na voljo za seje, ki so bile posnete na strežniku.",
                     "Končana seja (čas UTC)", "Pisarna 1 · 2026-03-05 09:07", "Predvajaj", "Prekliči"):
            self.assertIn(text, shown)
        self.assertNotIn("Blagajna · 2026-03-06 08:00", shown)  # not finished: no recording to play
        self.assertIn("Posnetek seje", message.read_text("utf-8").split("\n"))
        sessions = self.server.requests_to("/api/sessions")
        self.assertEqual([(r["method"], r["query"]) for r in sessions], [("GET", "pageSize=500")])
        self.assertEqual(len(self.server.requests_to("/api/sessions/rec-none/recording")), 1)
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)

    def test_a_refused_delete_of_the_notifications_keeps_the_list_empty(self):
        self.server.post("/__test/script", {"method": "DELETE", "path": "/api/notifications", "status": 500,
                                            "body": {"title": "Brisanje ni uspelo."}})
        c = harness.Console()
        panel = c.dir / "obvestila.txt"
        w = harness.windows_path
        script = ["w", "w", "w", "click:bell", "w", "w", "click:n.del", "w", "w", "w", "w", "w", "w",
                  "dump:" + w(panel), "w", "w", "expect:Obvestila"]
        self.run_script(c, script, "expect:Obvestila")
        self.assertTrue(harness.wait_until(lambda: "PASS expect Obvestila" in c.event_lines(), 10), c.event_lines())
        # Fetched once at the start; the refused delete fetches nothing again.
        methods = [r["method"] for r in self.server.requests_to("/api/notifications")]
        self.assertEqual(methods, ["GET", "DELETE"], c.event_lines())
        shown = panel.read_text("utf-8").split("\n")
        self.assertIn("Izbriši vse", shown)
        self.assertNotIn("Nova naprava", shown)
        bell = shown.index("\uea8f")
        self.assertNotEqual(shown[bell + 1], "1", shown)  # no unread badge beside the bell
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)


if __name__ == "__main__":
    unittest.main()
