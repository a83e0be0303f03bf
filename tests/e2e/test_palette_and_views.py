"""The command palette and saved views end to end: KX_TEST_PALETTE opens the
palette, typing "racunalniki" finds the page "Naprave" through its extra word
and Enter opens it; a saved view named by "workspace" in settings.json is the
start page after a restart."""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

CREDS = harness.TEST_USER


class PaletteAndViewsTest(harness.ServerTestCase):
    def setUp(self):
        self.server.post("/__test/reset", {})
        self.server.post("/__test/shell", {"reset": True})

    def env(self, **extra):
        return dict(CREDS, KX_TEST_SERVER=self.server.url, **extra)

    def pages(self, c):
        return [e[3] for e in c.log_entries() if e[1] == "ui" and e[3].startswith("stran ")]

    def test_racunalniki_opens_the_devices_page(self):
        c = harness.Console()
        c.start(env=self.env(KX_TEST_PALETTE="1"))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(c.wait_main_frame(), c.log_text())
        self.assertTrue(c.chars(harness.MAIN_TITLE, "racunalniki"))
        self.assertTrue(c.keys(harness.MAIN_TITLE, harness.VK_RETURN))
        self.assertTrue(c.wait_log(lambda e: e[1] == "ui" and e[3] == "stran Naprave", 30), c.log_text())
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)

    def test_saved_view_is_the_start_page_after_a_restart(self):
        c = harness.Console()
        (c.data / "settings.json").write_text(json.dumps({
            "workspace": "custom:pisarna",
            "savedWorkspaces": [{"name": "Pisarna", "start": "Stena", "folded": ["STANJE"], "tab": ""}],
        }), "utf-8")
        c.start(env=self.env())
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(c.wait_log(lambda e: e[1] == "ui" and e[3].startswith("stran "), 60), c.log_text())
        self.assertEqual(self.pages(c)[0], "stran Stena")
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)
        saved = json.loads((c.data / "settings.json").read_text("utf-8"))
        self.assertEqual(saved["savedWorkspaces"][0]["name"], "Pisarna")
        self.assertEqual(saved["workspace"], "custom:pisarna")

    def test_view_saved_on_a_device_page_opens_that_device_on_its_tab(self):
        c = harness.Console()
        # The device page opens on the tab last used; here "Opombe".
        (c.data / "device_tab.txt").write_text("Opombe", "utf-8")
        script = ["w"] * 10 + ["device:Pisarna 1", "w", "w", "click:workspace.custom", "w", "type:Pisarna", "w",
                               "key:13", "w", "w", "w"]
        c.start(env=self.env(KX_TEST_SCRIPT=";".join(script)))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        opened = c.wait_log(lambda e: e[1] == "ui" and "zavihek 11)" in e[3], 60)
        self.assertIsNotNone(opened, c.log_text())
        device_id = opened[3].split("(naprava ")[1].split(",")[0]
        settings_path = c.data / "settings.json"

        def saved():
            if not settings_path.exists():
                return None
            views = json.loads(settings_path.read_text("utf-8")).get("savedWorkspaces") or []
            return views[0] if views else None
        view = harness.wait_until(saved, 60)
        self.assertIsNotNone(view, c.log_text())
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)
        # The two registrations of "Pisarna 1" are one row: whichever stays is the device.
        names = {"dev-a1": "Pisarna 1", "dev-a2": "Pisarna 1 (nova namestitev)"}
        self.assertEqual((view["name"], view["start"], view["tab"], view["deviceId"], view["deviceName"]),
                         ("Pisarna", "Poveži", "Opombe", device_id, names.get(device_id)))
        self.assertEqual(json.loads(settings_path.read_text("utf-8"))["workspace"], "custom:pisarna")

        # After a restart the device page would open on its first tab; the view asks for "Opombe".
        (c.data / "device_tab.txt").unlink()
        self.server.post("/__test/reset", {})
        self.server.post("/__test/shell", {"reset": True})
        script = ["w"] * 4 + ["click:workspace.custom", "w", "w", "click:workspace.open.0", "w", "w", "w"]
        c.start(env=self.env(KX_TEST_SCRIPT=";".join(script)))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        line = "stran Poveži (naprava %s, zavihek 11)" % device_id

        def reopened():
            entries = c.log_entries()
            begin = [i for i, e in enumerate(entries) if "nov zagon" in e[3]][-1]
            return any(e[1] == "ui" and e[3] == line for e in entries[begin:]) or None
        self.assertTrue(harness.wait_until(reopened, 60), c.log_text())
        self.assertTrue(harness.wait_until(lambda: self.server.requests_to("/api/devices/" + device_id), 30))
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)

    def test_a_view_that_cannot_be_stored_keeps_the_panel_and_changes_nothing(self):
        c = harness.Console()
        w = harness.windows_path
        blocked = c.data / "settings.json.tmp"  # a folder where the file is written first
        blocked.mkdir()
        refused, stored = c.dir / "zavrnjeno.txt", c.dir / "shranjeno.txt"
        script = ["w"] * 4 + ["page:Stena", "w", "click:workspace.custom", "w", "type: Pisarna ", "w", "key:13", "w",
                              "w", "dump:" + w(refused), "w"] + ["w"] * 10 + ["key:13", "w", "w", "dump:" + w(stored),
                                                                             "w", "expect:konec"]
        c.start(env=self.env(KX_TEST_SCRIPT=";".join(script)))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(harness.wait_until(
            lambda: [l for l in c.event_lines() if l.startswith("toast Pogleda ni mogoče shraniti: ")], 60),
            c.event_lines())
        blocked.rmdir()
        self.assertTrue(harness.wait_until(lambda: "FAIL expect konec" in c.event_lines(), 60), c.event_lines())
        shown = refused.read_text("utf-8").split("\n")
        # The panel is still open with the name typed, and nothing was taken into memory.
        hint = "Shrani odprto stran in razpored menija"
        for text in (hint, " Pisarna ", "Še ni shranjenih pogledov.", "Shrani pogled"):
            self.assertIn(text, shown)
        self.assertNotIn(hint, stored.read_text("utf-8").split("\n"))
        saved = json.loads((c.data / "settings.json").read_text("utf-8"))
        self.assertEqual([(v["name"], v["start"]) for v in saved["savedWorkspaces"]], [("Pisarna", "Stena")])
        self.assertEqual(saved["workspace"], "custom:pisarna")
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)

    def test_removing_the_view_in_use_clears_it_and_keeps_the_panel(self):
        c = harness.Console()
        w = harness.windows_path
        (c.data / "settings.json").write_text(json.dumps({
            "workspace": "custom:pisarna",
            "savedWorkspaces": [{"name": "Pisarna", "start": "Stena", "folded": [], "tab": ""},
                                {"name": "Servis", "start": "Naprave", "folded": [], "tab": ""}],
        }), "utf-8")
        after = c.dir / "po.txt"
        script = ["w"] * 4 + ["click:workspace.custom", "w", "click:workspace.remove.0", "w", "w", "dump:" + w(after),
                              "w", "expect:konec"]
        c.start(env=self.env(KX_TEST_SCRIPT=";".join(script)))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(harness.wait_until(lambda: "FAIL expect konec" in c.event_lines(), 60), c.event_lines())
        shown = after.read_text("utf-8").split("\n")
        for text in ("Shrani odprto stran in razpored menija", "Servis"):
            self.assertIn(text, shown)
        self.assertNotIn("Pisarna", shown)
        saved = json.loads((c.data / "settings.json").read_text("utf-8"))
        self.assertEqual([v["name"] for v in saved["savedWorkspaces"]], ["Servis"])
        self.assertIsNone(saved.get("workspace"))
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)

    def notes_script(self, c, steps):
        """Runs the console with the palette open through the steps, up to the script's end."""
        script = ["w"] * 4 + ["click:pal.notes", "w"] + steps + ["w", "expect:konec"]
        c.start(env=self.env(KX_TEST_PALETTE="1", KX_TEST_SCRIPT=";".join(script)))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(harness.wait_until(lambda: "FAIL expect konec" in c.event_lines(), 120), c.event_lines())

    def note_searches(self):
        return [json.loads(r["body"]) for r in self.server.requests_to("/api/devices/search-notes")]

    def test_notes_search_says_only_that_it_failed_and_then_opens_the_note_on_its_tab(self):
        self.server.post("/__test/script", {"method": "POST", "path": "/api/devices/search-notes", "status": 500,
                                            "body": {"title": "Baza opomb ni dosegljiva."}})
        c = harness.Console()
        w = harness.windows_path
        short, failed, found = (c.dir / n for n in ("kratko.txt", "napaka.txt", "najdeno.txt"))
        # Two characters after trimming: Enter searches nothing. The failed search may be repeated at once.
        self.notes_script(c, ["type:  ti", "w", "key:13", "w", "w", "dump:" + w(short), "w",
                              "type:skalnik ", "w", "key:13", "w", "w", "w", "dump:" + w(failed), "w",
                              "key:13", "w", "w", "w", "dump:" + w(found), "w", "click:pal.note.0", "w", "w", "w"])
        self.assertIn("Vpiši od 3 do 100 znakov.", short.read_text("utf-8").split("\n"))
        shown = failed.read_text("utf-8").split("\n")
        self.assertIn("Iskanje opomb ni uspelo. Poskusi znova.", shown)
        self.assertFalse([t for t in shown if "Baza opomb" in t], shown)
        shown = found.read_text("utf-8").split("\n")
        for text in ("Odpri računalnik na zavihku Opombe.", "Pisarna 1", "Tiskalnik je v pisarni.", "Odpri"):
            self.assertIn(text, shown)
        self.assertEqual(self.note_searches(), [{"text": "tiskalnik"}] * 2)
        self.assertTrue(c.wait_log(lambda e: e[1] == "ui" and e[3] == "stran Poveži (naprava dev-a1, zavihek 11)", 30),
                        c.log_text())
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)

    def test_a_notes_search_whose_text_changed_is_never_shown(self):
        self.server.post("/__test/script", {"method": "POST", "path": "/api/devices/search-notes", "delay": 3, "body": [
            {"deviceId": "dev-a1", "deviceName": "Pisarna 1", "excerpt": "Tiskalnik v pisarni."}]})
        c = harness.Console()
        w = harness.windows_path
        running, changed, later = (c.dir / n for n in ("isce.txt", "spremenjeno.txt", "pozneje.txt"))
        self.notes_script(c, ["type:tiskalnik", "w", "key:13", "w", "dump:" + w(running), "w", "type:i", "w",
                              "dump:" + w(changed), "w"] + ["w"] * 8 + ["dump:" + w(later), "w"])
        self.assertIn("Iščem po opombah …", running.read_text("utf-8").split("\n"))
        for dumped in (changed, later):
            shown = dumped.read_text("utf-8").split("\n")
            self.assertIn("Vpiši od 3 do 100 znakov.", shown)
            self.assertNotIn("Pisarna 1", shown)
        self.assertEqual(self.note_searches(), [{"text": "tiskalnik"}])
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)

    def test_quick_network_scan_from_the_palette(self):
        tokens = self.server.post("/__test/auth/issue", {})
        self.server.post("/__test/script", {"method": "POST", "path": "/api/auth/login", "body": {
            "tokens": tokens, "user": {"username": "tehnik", "permissions": ["devices.view", "devices.connect"]}}})
        self.server.post("/__test/script", {"method": "GET", "path": "/api/network-sites", "times": 5, "body": [
            {"id": "site-a", "name": "Pisarna"}, {"id": "site-quick", "name": "Hitri pregled"}]})
        c = harness.Console()
        script = ["w"] * 4 + ["type:hitro povezovanje", "w", "key:13"] + ["w"] * 6 + ["click:dlg.ok", "w", "w",
                                                                                   "click:dlgf1", "type: izjava gospe Novak ",
                                                                                   "w", "click:dlg.ok"] + ["w"] * 4
        c.start(env=self.env(KX_TEST_PALETTE="1", KX_TEST_SCRIPT=";".join(script)))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        sent = harness.wait_until(lambda: self.server.requests_to("/api/network-sites/quick"), 60)
        self.assertTrue(sent, c.log_text())
        self.assertEqual(sent[0]["method"], "POST")
        # The first computer of the fleet that is not "Offline"; the blank statement held the form
        # back until the technician typed one.
        self.assertEqual(len(sent), 1)
        self.assertEqual(json.loads(sent[0]["body"]), {"deviceId": "dev-a1", "written": "izjava gospe Novak"})
        fleet = self.server.requests_to("/api/devices")
        self.assertIn("page=1&pageSize=1000", [r["query"] for r in fleet])
        done = "toast Lokacija je ustvarjena. Ko stranka privoli, pritisnite »Preglej zdaj«."
        self.assertTrue(harness.wait_until(
            lambda: c.events.exists() and done in c.events.read_text("utf-8").splitlines(), 30), c.log_text())
        # The sites are fetched again and the new site, named by the reply's "id", is the one chosen.
        self.assertTrue(harness.wait_until(lambda: self.server.requests_to("/api/network-sites/site-quick"), 30),
                        c.log_text())
        self.assertFalse(self.server.requests_to("/api/network-sites/site-a"))
        # One notice, not one from the dialog and one from the network page.
        self.assertEqual(c.events.read_text("utf-8").splitlines().count(done), 1, c.log_text())
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)


if __name__ == "__main__":
    unittest.main()
