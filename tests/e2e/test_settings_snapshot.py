"""The settings snapshot tool and the technical sheet end to end: the snapshot
script goes to the agent wrapped in the prelude with its limits (120 s, the
command 135 s); the first reading has no baseline; saving writes a
"[KX-POSNETEK v1]" note; once the agent reports a changed Run value, the next
reading (its baseline the saved note, as the server lists it) shows the
change with "+" and "−". The technical sheet is built from the device record
and the newest snapshot note among the notes. Screenshots of both at 96 and
144 DPI."""
import json
import os
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
from test_remote_session import read_png  # noqa: E402

DEVICE = "dev-b2"
PERMISSIONS = ["devices.view", "devices.connect", "devices.script", "devices.edit"]
OLD_RUN = 'OneDrive = "C:\\Users\\Ana\\AppData\\Local\\Microsoft\\OneDrive\\OneDrive.exe" /background'
NEW_RUN = 'Zoom = "C:\\Program Files\\Zoom\\bin\\Zoom.exe" --autostart'
NOTES_PATH = "/api/devices/%s/notes" % DEVICE
SIZE = "1380x860"
# The wheel over the checks list brings the tool rows below the twenty checks into view.
WHEEL = ["wheel:chk.row.0:-16", "w", "w"]


class SettingsSnapshotTest(harness.DevicePageTestCase):
    permissions = PERMISSIONS
    resets = ("/__test/shell", "/__test/agent")

    def start_console(self, c, steps, size=SIZE, **env):
        script = (["w"] * 10 + ["device:Šolski računalnik"] + ["w"] * 8 + ["click:dev.tab6", "w", "w"] +
                  WHEEL + steps + ["w", "expect:konec"])
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_SCRIPT=";".join(script),
                         KX_TEST_SIZE=size, **env))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        return c

    def wait_end(self, c):
        self.assertTrue(harness.wait_until(lambda: "FAIL expect konec" in c.event_lines(), 300), c.event_lines())

    def posted_notes(self):
        return [json.loads(r["body"])["text"] for r in self.server.requests_to(NOTES_PATH) if r["method"] == "POST"]

    def snapshot_runs(self):
        return [json.loads(r["body"]) for r in self.server.requests_to(self.command_path("script.run"))]

    def test_baseline_then_drift_after_a_run_value_changes(self):
        self.server.post("/__test/agent", {"reset": True, "check_delay": 0.05})
        self.server.post("/__test/snapshot", {"run": [OLD_RUN]})
        c = harness.Console()
        w = harness.windows_path
        steps = (["click:chk.row.23", "w", "w", "dump:" + w(c.dir / "prazno.txt"), "w", "click:snap.take"] +
                 ["w"] * 6 + ["dump:" + w(c.dir / "prvi.txt"), "w", "w", "shot:" + w(c.dir / "posnetek96.png"),
                              "w", "click:snap.save"] + ["w"] * 4 + ["dump:" + w(c.dir / "shranjeno.txt")] +
                 ["w"] * 24 + ["click:snap.take"] + ["w"] * 6 +
                 ["dump:" + w(c.dir / "razlika.txt"), "w", "w", "shot:" + w(c.dir / "razlika96.png"), "w"])
        c = self.start_console(c, steps)

        # Once the baseline note is saved: the server lists it, and the agent reports another Run value.
        self.assertTrue(harness.wait_until(lambda: self.posted_notes(), 120), c.event_lines())
        saved = self.posted_notes()[0]
        self.server.post("/__test/script", {"method": "GET", "path": NOTES_PATH, "times": 5, "body": [
            {"id": "n9", "text": "Zamenjan toner", "authorName": "ana", "createdAt": "2026-12-16T07:00:00Z"},
            {"id": "n8", "text": saved, "authorName": "ana", "createdAt": "2026-12-15T08:07:00Z"},
        ]})
        self.server.post("/__test/snapshot", {"run": [NEW_RUN]})
        self.wait_end(c)

        # The script went wrapped, with its own limits.
        runs = self.snapshot_runs()
        self.assertEqual(len(runs), 2)
        for body in runs:
            script = body["args"]["script"]
            self.assertTrue(script.startswith("$ErrorActionPreference = 'Continue'"), script[:80])
            self.assertIn("try {\n# posnetek nastavitev\n", script)
            self.assertTrue(script.endswith("\n} catch { Kx 'NAPAKA' 'Pregled ni uspel' $_.Exception.Message }\n"))
            self.assertEqual(body["args"]["timeoutSeconds"], 120)
            self.assertEqual(body["timeoutSeconds"], 135)

        self.assertIn("Pritisnite »Posnemi zdaj«. Prvi posnetek shranite kot izhodišče (delujoče stanje); naslednji "
                      "pokaže, kaj se je od takrat spremenilo, ne glede na to, kdo je spremenil.",
                      " ".join(self.dumped(c, "prazno.txt")))
        first = self.dumped(c, "prvi.txt")
        self.assertIn("Izhodišča še ni. Posnetih 19 vrednosti v 11 kategorijah.", first)
        self.assertIn("Zagonski programi (1)", first)
        self.assertIn("Shrani kot novo izhodišče", first)

        # The saved note is a snapshot of the reading, sections in their order.
        self.assertEqual(len(self.posted_notes()), 1)
        lines = saved.split("\n")
        self.assertTrue(lines[0].startswith("[KX-POSNETEK v1] "), lines[0])
        self.assertEqual(lines[1], "Omrežje\tDNS Intel(R) Ethernet Connection I219-LM: 192.168.1.1, 1.1.1.1")
        self.assertIn("Zagonski programi\t" + OLD_RUN, lines)
        self.assertEqual(lines[-2], "Programi\tMozilla Firefox (x64 sl) 121.0")
        self.assertEqual(lines[-1], "")
        self.assertTrue(any(t.startswith("Od izhodišča ") and t.endswith(" ni sprememb (19 vrednosti).")
                            for t in self.dumped(c, "shranjeno.txt")), self.dumped(c, "shranjeno.txt"))
        self.assertIn("toast Shranjeno med opombe naprave.", c.event_lines())

        # The changed Run value against the baseline from the server.
        drift = self.dumped(c, "razlika.txt")
        self.assertTrue(any(t.startswith("Spremembe od izhodišča ") for t in drift), drift)
        self.assertIn("Zagonski programi", drift)
        self.assertIn("+ " + NEW_RUN, drift)
        self.assertIn("\u2212 " + OLD_RUN, drift)
        log = c.log_text()
        self.assertIn("%s: posnetek 19 vrednosti, 0 kategorij z razliko" % DEVICE, log)
        self.assertIn("%s: posnetek 19 vrednosti, 1 kategorij z razliko" % DEVICE, log)
        self.assertEqual(read_png(c.dir / "razlika96.png")[0], 1380)
        self.finish(c)

    def test_technical_sheet_with_the_newest_snapshot(self):
        self.server.post("/__test/agent", {"reset": True})
        older = "[KX-POSNETEK v1] Šolski računalnik, 1. 12. 2026 08:00\nOmrežje\tstaro omrežje\n"
        newer = ("[KX-POSNETEK v1] Šolski računalnik, 15. 12. 2026 09:07\nSkrajšano: Programi\n"
                 "Omrežje\tprehod 192.168.1.1\nSkrbniki\tSOLSKI-PC\\Učitelj\nZagonski programi\t" + OLD_RUN + "\n")
        self.server.post("/__test/script", {"method": "GET", "path": NOTES_PATH, "times": 3, "body": {"items": [
            {"id": "n1", "text": older, "authorName": "ana", "createdAt": "2026-12-01T08:00:00Z"},
            {"id": "n2", "text": "Zamenjan toner\nin boben", "authorName": "bojan", "createdAt": "2026-12-14T10:00:00Z"},
            {"id": "n3", "text": newer, "authorName": "ana", "createdAt": "2026-12-15T08:07:00Z"},
            {"id": "n4", "text": "Pregledi naprave Šolski računalnik: 1 napak", "authorName": "ana",
             "createdAt": "2026-12-16T08:00:00Z"},
        ]}})
        c = harness.Console()
        w = harness.windows_path
        steps = (["click:chk.row.26"] + ["w"] * 5 + ["dump:" + w(c.dir / "list.txt"), "w", "w",
                 "shot:" + w(c.dir / "list96.png"), "w", "click:sh.copy", "w", "w", "click:sh.note"] + ["w"] * 5 +
                 ["click:sh.reload"] + ["w"] * 5)
        c = self.start_console(c, steps)
        self.wait_end(c)
        shown = self.dumped(c, "list.txt")
        for text in ("Tehnični list", "Osveži", "Kopiraj", "Shrani v opombe"):
            self.assertIn(text, shown)
        clip = c.dir / "clip.txt"
        self.assertEqual(c.winctl("clipget", w(clip)), 0)
        sheet = clip.read_text("utf-8")
        self.assertTrue(sheet.startswith("TEHNIČNI LIST: Šolski računalnik\nPripravljeno "), sheet[:120])
        for text in ("\n== Splošno ==\nStranka: OŠ Trnovo\n", "\nMAC: 00-11-22-33-44-55\n",
                     "\nOmrežje:\n  - prehod 192.168.1.1\nSkrbniki:\n  - SOLSKI-PC\\Učitelj\n"
                     "Zagonski programi:\n  - " + OLD_RUN + "\n",
                     "\n== Zadnje opombe ==\n"):
            self.assertIn(text, sheet)
        self.assertIn("== Nastavitve (posnetek ", sheet)
        self.assertNotIn("staro omrežje", sheet)
        self.assertNotIn("Pregledi naprave", sheet)
        self.assertIn(" bojan: Zamenjan toner\n", sheet)
        self.assertEqual(self.posted_notes(), [sheet])
        self.assertIn("toast Tehnični list je v odložišču.", c.event_lines())
        # The sheet's worker asks for the notes after the record: once on opening, once on "Osveži".
        gets = [r for r in self.server.requests_to(NOTES_PATH) if r["method"] == "GET"]
        self.assertEqual(len(gets), 2)
        self.assertEqual(read_png(c.dir / "list96.png")[0], 1380)
        self.finish(c)

    def test_both_tools_at_144_dpi(self):
        self.server.post("/__test/agent", {"reset": True, "check_delay": 0.05})
        c = harness.Console()
        w = harness.windows_path
        steps = (["click:chk.row.23", "w", "click:snap.take"] + ["w"] * 6 +
                 ["shot:" + w(c.dir / "posnetek144.png"), "w", "click:chk.row.26"] + ["w"] * 5 +
                 ["shot:" + w(c.dir / "list144.png"), "w"])
        c = self.start_console(c, steps, size="1200x700", KX_TEST_DPI="144")
        self.wait_end(c)
        self.assertEqual(len(self.snapshot_runs()), 1)
        self.assertEqual(read_png(c.dir / "posnetek144.png")[0], 1800)
        self.assertEqual(read_png(c.dir / "list144.png")[0], 1800)
        self.assertIn("drift", c.log_text())
        self.finish(c)


if __name__ == "__main__":
    unittest.main()
