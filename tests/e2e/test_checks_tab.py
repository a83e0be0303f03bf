"""The checks tab end to end: "Zaženi vse" sends the twenty checks to the agent
one after another (each with the prelude, $Server and $Port, its own limit and
the outer limit 15 s longer), a check the agent does not finish is shown as
failed and the queue goes on; the rows show "teče …", "v vrsti", "V redu" and
the level counts; the detail pane shows the chosen check's findings; the
report goes to the clipboard and into the device's notes. The quality and
printer tools read the server's reports and take a new inventory on the
device, stored rebuilt from its listed keys."""
import json
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
from test_remote_session import read_png  # noqa: E402

DEVICE = "dev-b2"
PERMISSIONS = ["devices.view", "devices.connect", "devices.script", "devices.edit"]
CATALOGUE = [("pot", 90), ("pred-zagonom", 60), ("po-zagonu", 90), ("posodobitve", 150), ("opravila", 90),
             ("rdp", 60), ("skrbniki", 90), ("bitlocker", 60), ("protokoli", 60), ("mape", 90),
             ("certifikati", 60), ("diski", 90), ("tiskalniki", 90), ("profili", 60), ("vloge", 120),
             ("gonilniki", 120), ("nadzor-aplikacij", 90), ("kopije", 150), ("napajanje", 90), ("wifi", 60)]


class ChecksTabTest(harness.DevicePageTestCase):
    permissions = PERMISSIONS
    resets = ("/__test/shell", "/__test/checks")

    def test_run_all_in_order_then_report_and_note(self):
        # "pot" answers slowly so its row is seen running with the others queued; "rdp" never finishes.
        self.server.post("/__test/agent", {"reset": True, "check_delay": 0.05, "check_delays": {"pot": 2.5},
                                           "check_timeouts": ["rdp"]})
        c = harness.Console()
        w = harness.windows_path
        steps = (["click:chk.all", "w", "dump:" + w(c.dir / "tece.txt"), "w", "w"] + ["w"] * 24 +
                 ["dump:" + w(c.dir / "konec.txt"), "w", "w", "shot:" + w(c.dir / "pregledi96.png"), "w",
                  "click:chk.copy", "w", "w", "click:chk.note"] + ["w"] * 6)
        c = self.run_checks_tab(c, steps)

        # Twenty script runs, in catalogue order, never two at once.
        runs = self.bodies("script.run")
        self.assertEqual(len(runs), 20, [r["args"]["script"][-200:] for r in runs])
        port = int(re.search(r":(\d+)", self.server.url).group(1))
        for (check, limit), body in zip(CATALOGUE, runs):
            script = body["args"]["script"]
            self.assertIn("# pregled: " + check, script)
            self.assertTrue(script.startswith("$ErrorActionPreference = 'Continue'"), script[:80])
            self.assertIn("function Kx", script)
            self.assertIn("$Server = '127.0.0.1'\n$Port = %d\ntry {\n" % port, script)
            self.assertTrue(script.endswith("} catch { Kx 'NAPAKA' 'Pregled ni uspel' $_.Exception.Message }\n"))
            self.assertEqual(body["args"]["timeoutSeconds"], limit, check)
            self.assertEqual(body["timeoutSeconds"], limit + 15, check)
        self.assertEqual(self.server.get("/__test/agent")["max_in_flight"], 1)

        # While "pot" runs: it is "teče …", the other nineteen "v vrsti", the button "Pregledujem …".
        running = self.dumped(c, "tece.txt")
        self.assertIn("teče …", running)
        # Only the rows in view are drawn.
        self.assertGreaterEqual(running.count("v vrsti"), 8, running)
        self.assertIn("Pregledujem …", running)
        self.assertIn("Pregled teče na računalniku …", running)

        # Done: the level counts, the timed-out check failed, the rest in order; the detail pane shows "pot".
        done = self.dumped(c, "konec.txt")
        self.assertIn("1 N · 2 O", done)
        self.assertEqual(done.count("ni uspelo"), 1, done)
        self.assertGreaterEqual(done.count("V redu"), 8, done)
        self.assertNotIn("v vrsti", done)
        self.assertNotIn("teče …", done)
        log = c.log_text()
        self.assertIn("%s: pot – 1 napak, 2 opozoril" % DEVICE, log)
        self.assertIn("%s: diski – 0 napak, 1 opozoril" % DEVICE, log)
        self.assertIn("%s: zagon rdp" % DEVICE, log)
        self.assertNotIn("%s: rdp – " % DEVICE, log)
        self.assertIn("%s: wifi – 0 napak, 0 opozoril" % DEVICE, log)
        for text in ("Pot do strežnika", "TLS do strežnika", "certifikat ni zaupanja vreden", "Ena sama pot ven",
                     "Napaka", "Opozorilo", "Zaženi vse"):
            self.assertIn(text, done)
        self.assertTrue(any(t.startswith("Zadnji zagon ") for t in done), done)
        width, _, _, _ = read_png(c.dir / "pregledi96.png")
        self.assertEqual(width, 1380)

        # The report on the clipboard and in the notes.
        clip = c.dir / "clip.txt"
        self.assertEqual(c.winctl("clipget", w(clip)), 0)
        report = clip.read_text("utf-8")
        self.assertTrue(report.startswith("Pregledi naprave "), report[:200])
        self.assertIn(": 1 napak, 3 opozoril, 19 pregledov.\n", report.split("\n")[0] + "\n")
        self.assertIn("\n== Pot do strežnika ==\n[Podatek] Kartica: Intel Ethernet: ", report)
        self.assertIn("[Napaka] TLS do strežnika: certifikat ni zaupanja vreden\n", report)
        self.assertNotIn("Oddaljeno namizje (RDP)", report)
        notes = self.server.requests_to("/api/devices/%s/notes" % DEVICE)
        posted = [json.loads(r["body"]) for r in notes if r["method"] == "POST"]
        # Copy and note each write the time of their own press, which may fall in the next minute.
        def untimed(text):
            return re.sub(r"\(\d+\. \d+\. \d+ \d\d:\d\d\)", "(čas)", text, count=1)
        self.assertEqual([{"text": untimed(p["text"])} for p in posted], [{"text": untimed(report)}])
        self.assertIn("toast Poročilo je shranjeno med opombe naprave.", c.event_lines())
        self.finish(c)

    def test_checks_tab_at_144_dpi(self):
        self.server.post("/__test/agent", {"reset": True, "check_delay": 0.02})
        c = harness.Console()
        w = harness.windows_path
        c = self.run_checks_tab(c, ["click:chk.all"] + ["w"] * 16 + ["shot:" + w(c.dir / "pregledi144.png"), "w"],
                             size="1200x800", KX_TEST_DPI="144")
        self.assertEqual(len(self.bodies("script.run")), 20)
        width, _, _, _ = read_png(c.dir / "pregledi144.png")
        self.assertEqual(width, 1800)
        self.finish(c)

    def test_quality_and_printer_tools(self):
        self.server.post("/__test/agent", {"reset": True})
        c = harness.Console()
        w = harness.windows_path
        steps = (["click:chk.quality"] + ["w"] * 4 + ["dump:" + w(c.dir / "kakovost.txt"), "w", "w",
                  "click:chk.printers"] + ["w"] * 4 + ["dump:" + w(c.dir / "prazno.txt"), "w", "w",
                  "click:chk.printers.read"] + ["w"] * 6 + ["dump:" + w(c.dir / "tiskalniki.txt"), "w", "w",
                  "shot:" + w(c.dir / "tiskalniki.png"), "w",
                  "click:chk.plans", "w", "w", "w", "click:chk.plan.run.1"] + ["w"] * 8 +
                 ["dump:" + w(c.dir / "nacrti.txt"), "w", "w"])
        c = self.run_checks_tab(c, steps)
        quality = self.dumped(c, "kakovost.txt")
        for text in ("Kakovost povezave", "Slika gre prek strežnika", "Zakasnitev je nizka",
                     "Slika prek strežnika · 38.0 ms do strežnika · 24.5 sl./s · 2.2 Mbit/s · 1.0 ponovnih povezav · "
                     "ICE failed"):
            self.assertIn(text, quality)
        self.assertIn("Še ni posnetka", self.dumped(c, "prazno.txt"))
        printers = self.dumped(c, "tiskalniki.txt")
        for text in ("Tiskalniki na napravi", "Zadnji posnetek", "HP LaserJet · privzeti",
                     "HP Universal 61.250.1.24832 · 192.168.1.50 · Normal"):
            self.assertIn(text, printers)
        # The inventory script ran with its own limits; the server got only the listed keys.
        runs = self.bodies("script.run")
        self.assertEqual(len(runs), 4)
        # "Pred vzdrževanjem" ran its three checks in its order.
        self.assertEqual([re.search(r"# pregled: ([a-z-]+)", r["args"]["script"]).group(1) for r in runs[1:]],
                         ["pred-zagonom", "diski", "kopije"])
        plans = self.dumped(c, "nacrti.txt")
        for text in ("Načrti pregledov", "Izberite niz bralnih pregledov za ta računalnik.", "Osnovna varnost",
                     "Pred vzdrževanjem", "3/3", "Zaženi načrt"):
            self.assertIn(text, plans)
        self.assertEqual(runs[0]["args"]["timeoutSeconds"], 60)
        self.assertEqual(runs[0]["timeoutSeconds"], 75)
        stored = self.server.get("/__test/checks")["stored"]
        self.assertEqual(len(stored), 1)
        self.assertEqual(sorted(stored[0]["printers"][0]),
                         ["driver", "driverVersion", "host", "ip", "isDefault", "kind", "name", "port", "shared",
                          "status"])
        gets = [r for r in self.server.requests_to("/api/devices/%s/printers" % DEVICE) if r["method"] == "GET"]
        self.assertEqual(len(gets), 2)
        self.finish(c)

    def test_without_the_script_permission_nothing_runs(self):
        self.server.post("/__test/signin/permissions", {"permissions": ["devices.view"]})
        self.server.post("/__test/agent", {"reset": True})
        c = harness.Console()
        w = harness.windows_path
        c = self.run_checks_tab(c, ["click:chk.all", "w", "click:chk.one", "w", "click:chk.printers"] + ["w"] * 4 +
                             ["click:chk.printers.read", "w", "w", "dump:" + w(c.dir / "brez.txt"), "w", "w"])
        shown = self.dumped(c, "brez.txt")
        self.assertIn("Za preglede potrebujete pravico za zagon skript.", shown)
        self.assertIn("Osveži", shown)
        self.assertNotIn("Preberi na napravi", shown)
        self.assertNotIn("Popravilo tiskanja", shown)  # the chip offered only to who may run scripts
        self.assertEqual(self.bodies("script.run"), [])
        # Reading what the server keeps needs no script.
        self.assertEqual(len(self.server.requests_to("/api/devices/%s/printers" % DEVICE)), 1)
        self.finish(c)


if __name__ == "__main__":
    unittest.main()
