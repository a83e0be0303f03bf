"""The main window driven by its test hooks: the page walk, the scripted
runner's steps (page, dump, expect, shot, click) and the theme button."""
import json
import os
import struct
import sys
import time
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402

# Sidebar labels that are titles of table pages, in sidebar order: the walk's stops.
WALK = ["Seje", "Datoteke", "Stena", "Stranke", "Servis", "Zahtevki", "Skupine", "Naročnine", "Nadzor",
        "Opozorila", "Samodejna popravila", "Posodobitve Windows", "Varnostna osnova", "Varnostne kopije",
        "Programi", "Namestitev programov", "Skripte", "Upravitelj sistema", "Tiskalniki", "Licence", "Omrežje",
        "Usmerjevalniki", "Nastavitve", "Uporabniki", "Varnost in vloge", "Obvestila po e-pošti",
        "Avtomatizacija", "Revizijski dnevnik", "Namestitveni programi", "Izdaje in posodobitve"]
DEVICES_BANNER = "Vsi računalniki strank. Zelena pika pomeni"


def png_size(path):
    """The picture's size; None until its header is written whole (the console may still be writing it)."""
    data = path.read_bytes()
    if len(data) < 24 or data[:8] != b"\x89PNG\r\n\x1a\n":
        return None
    return struct.unpack(">II", data[16:24])


class ShellNavigationTest(harness.ServerTestCase):
    def setUp(self):
        self.server.post("/__test/reset", {})
        self.server.post("/__test/hub/reset", {})

    def start(self, **extra):
        c = harness.Console()
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, **extra))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        return c

    def events(self, c):
        return c.events.read_text("utf-8").split("\n") if c.events.exists() else []

    def wait_event(self, c, line, seconds=60):
        return harness.wait_until(lambda: line in self.events(c), seconds)

    def pages(self, c):
        return [e[3][len("stran "):] for e in c.log_entries() if e[1] == "ui" and e[3].startswith("stran ")]

    def finish(self, c):
        self.assertTrue(c.close_window(harness.MAIN_TITLE))
        self.assertEqual(c.wait(), 0)
        self.assertNotIn("panic", c.log_text())

    def test_walk_visits_every_table_page_once(self):
        c = self.start(KX_TEST_WALK="")
        self.assertTrue(harness.wait_until(lambda: WALK[-1] in self.pages(c), 90), c.log_text())
        self.assertEqual(self.pages(c), ["Poveži"] + WALK)
        self.finish(c)

    def test_script_pages_dumps_expects_shots_and_the_theme(self):
        c = harness.Console()
        dump = c.dir / "dump.txt"
        shot, kept = c.dir / "okno.png", c.dir / "obstaja.png"
        kept.write_bytes(b"staro")
        w = harness.windows_path
        script = ["expect:Naprave", "page:Naprave", "w", "dump:" + w(dump), "w", "expect:Naprave",
                  "expect:Ni narisano nikjer", "shot:" + w(shot), "shot:" + w(kept), "click:theme", "w", "w"]
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_SCRIPT=";".join(script)))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(self.wait_event(c, "step w", 60) and self.wait_event(c, "step click:theme", 60),
                        self.events(c))
        events = self.events(c)
        # Before any dump nothing counts as drawn.
        self.assertIn("FAIL expect Naprave", events)
        self.assertIn("step page:Naprave", events)
        self.assertIn("PASS expect Naprave", events)
        self.assertIn("FAIL expect Ni narisano nikjer", events)
        dumped = [e for e in events if e.startswith("dump ")]
        self.assertEqual(len(dumped), 1, events)
        texts = dump.read_text("utf-8").split("\n")
        self.assertEqual(dumped[0], "dump %d lines -> %s" % (len(texts), w(dump)))
        self.assertIn("Naprave", texts)
        self.assertTrue(any(t.startswith(DEVICES_BANNER) for t in texts), texts)
        self.assertIn("Poveži se na napravo, ID ali stranko …", texts)
        self.assertEqual(png_size(shot), (1380, 860))
        self.assertEqual(kept.read_bytes(), b"staro")  # an existing picture is kept
        settings = harness.wait_until(lambda: self.settings(c) if self.settings(c).get("dark") is False else None, 20)
        self.assertIsNotNone(settings, self.settings(c))
        self.assertEqual(self.pages(c)[:2], ["Poveži", "Naprave"])
        self.finish(c)

    def settings(self, c):
        try:
            return json.loads((c.data / "settings.json").read_text("utf-8"))
        except (OSError, ValueError):
            return {}

    def test_shot_force_replaces_an_existing_picture(self):
        c = harness.Console()
        shot = c.dir / "okno.png"
        shot.write_bytes(b"staro")
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_SHOT_FORCE="",
                         KX_TEST_PAGE="Stena", KX_TEST_SCRIPT="w;w;shot:" + harness.windows_path(shot) + ";w"))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(self.wait_event(c, "step w", 60) and harness.wait_until(lambda: png_size(shot), 30))
        self.assertEqual(png_size(shot), (1380, 860))
        self.assertEqual(self.pages(c)[0], "Stena")  # the test page, without a permission check
        self.finish(c)

    def test_hub_pill_follows_the_realtime_status(self):
        c = harness.Console()
        dumps = [c.dir / ("hub%02d.txt" % k) for k in range(16)]
        script = ";".join("dump:%s;w;w;w" % harness.windows_path(d) for d in dumps)
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_SCRIPT=script))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())

        def first_dump_with(text, after=0):
            for k in range(after, len(dumps)):
                if dumps[k].exists() and text in dumps[k].read_text("utf-8").split("\n"):
                    return k + 1
            return None

        live = harness.wait_until(lambda: first_dump_with("V živo"), 60)
        self.assertIsNotNone(live, c.log_text())
        self.server.post("/__test/hub/drop", {})
        lost = harness.wait_until(lambda: first_dump_with("Brez povezave", live), 30)
        self.assertIsNotNone(lost, [d.read_text("utf-8") for d in dumps if d.exists()][-1:])
        # The hub client connects again after 5 s.
        self.assertIsNotNone(harness.wait_until(lambda: first_dump_with("V živo", lost), 30))
        self.finish(c)

    def test_user_without_devices_view(self):
        tokens = self.server.post("/__test/auth/issue", {})
        user = {"username": "omejen", "displayName": "Omejen Tehnik", "roles": ["Viewer"],
                "permissions": ["sessions.view"]}
        self.server.post("/__test/script", {"method": "POST", "path": "/api/auth/login", "status": 200,
                                            "body": {"tokens": tokens, "user": user}})
        c = harness.Console()
        dump = c.dir / "dump.txt"
        script = ["w", "dump:" + harness.windows_path(dump), "w", "w", "click:workspace.all", "w", "w",
                  "click:workspace.basic", "w", "w", "gallery:" + harness.windows_path(c.dir), "w"]
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_SCRIPT=";".join(script)))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(self.wait_event(c, "step gallery:" + harness.windows_path(c.dir)), self.events(c))
        texts = dump.read_text("utf-8").split("\n")
        for shown in ("Poveži", "Seje", "Nastavitve", "Omejen Tehnik", "Samo ogled", "OT", "Vse"):
            self.assertIn(shown, texts)
        for hidden in ("Naprave", "Stena", "Pregled", "Ravik"):
            self.assertNotIn(hidden, texts)
        # "Vse" (start page "Naprave") is disabled; "Osnove" (start page "Poveži") is not.
        settings = self.settings(c)
        self.assertEqual(settings.get("workspace"), "basic")
        self.assertEqual(settings.get("folded"), ["STANJE", "VARNOST IN KOPIJE", "PROGRAMI IN ORODJA", "OMREŽJE",
                                                  "NASTAVITVE", "NAMESTITEV IN IZDAJE"])
        self.assertNotIn("Naprave", self.pages(c))
        galleries = [e for e in self.events(c) if e.startswith("gallery Poveži: ")]
        self.assertEqual(len(galleries), 1, self.events(c))
        clickables = int(galleries[0].split(": ")[1].split()[0])
        self.assertLessEqual(clickables, 12)
        if clickables:  # its steps come first: click the first widget, pause, picture
            self.assertTrue(self.wait_event(c, "step clickn:0", 30), self.events(c))
        self.finish(c)

    def test_device_page_fetches_and_shows_its_record(self):
        c = harness.Console()
        dump = c.dir / "naprava.txt"
        script = ["w", "w", "w", "device:Šolski računalnik", "w", "w", "dump:" + harness.windows_path(dump), "w",
                  "expect:Nedosegljiv"]
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_SCRIPT=";".join(script)))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(self.wait_event(c, "step expect:Nedosegljiv", 90), self.events(c))
        # The header's state comes from the record (the list row alone gives no state there).
        self.assertTrue(self.wait_event(c, "PASS expect Nedosegljiv", 10), self.events(c))
        self.assertIn("Šolski računalnik", dump.read_text("utf-8").split("\n"))
        fetched = [r for r in self.server.requests_to("/api/devices/dev-b2") if r["method"] == "GET"]
        self.assertEqual(len(fetched), 1, fetched)
        self.assertTrue(any(p.endswith("(naprava dev-b2, zavihek 0)") for p in self.pages(c)), self.pages(c))
        self.finish(c)

    def test_width_drag_writes_the_clamped_width(self):
        c = self.start()
        self.assertTrue(c.wait_main_frame(), c.log_text())
        self.assertTrue(c.mouse(harness.MAIN_TITLE, 248, 400, 278, 400))
        self.assertIsNotNone(harness.wait_until(lambda: self.settings(c).get("sidebarWidth") == 278, 20),
                             self.settings(c))
        # Frames see only the latest pointer, so the long drag moves in steps.
        self.assertTrue(c.mouse(harness.MAIN_TITLE, 278, 400, 400, 400, 700, 400, 1000, 400))
        self.assertIsNotNone(harness.wait_until(lambda: self.settings(c).get("sidebarWidth") == 360, 20),
                             self.settings(c))
        self.finish(c)


if __name__ == "__main__":
    unittest.main()
