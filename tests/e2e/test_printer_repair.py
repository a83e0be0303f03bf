"""The guided printing repair end to end: "Poišči težave" runs the printer
check with the tools' catch, the problems show as cards with steps and repair
buttons, a repair runs only on its second click ("Potrdi: …"), the check
follows at once and shows what has been put right; the course is saved as a
device note. The printer's name reaches the repair only base64-encoded. The
printer inventory's junk output is refused before anything is stored."""
import base64
import json
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "server"))
import harness  # noqa: E402
from agent_printing import PRINTER  # noqa: E402
from test_remote_session import read_png  # noqa: E402

DEVICE = "dev-b2"
PERMISSIONS = ["devices.view", "devices.connect", "devices.script", "devices.edit"]
TOOL_CATCH = "\n} catch { Kx 'NAPAKA' 'Ukaz ni uspel' $_.Exception.Message }\n"


class PrinterRepairTest(harness.DevicePageTestCase):
    permissions = PERMISSIONS
    resets = ("/__test/shell", "/__test/agent", "/__test/checks")

    def test_find_confirm_repair_recheck_and_note(self):
        c = harness.Console()
        w = harness.windows_path
        steps = (["click:chk.repair", "w", "w", "dump:" + w(c.dir / "prazno.txt"), "w",
                  "click:pr.diag"] + ["w"] * 6 + ["dump:" + w(c.dir / "najdeno.txt"), "w",
                  "click:pr.fix.0.0", "w", "w", "dump:" + w(c.dir / "potrdi.txt"), "w",
                  "shot:" + w(c.dir / "popravilo96.png"), "w",
                  "click:pr.fix.0.0"] + ["w"] * 10 + ["dump:" + w(c.dir / "po.txt"), "w",
                  "shot:" + w(c.dir / "po96.png"), "w", "click:pr.note"] + ["w"] * 6)
        c = self.run_checks_tab(c, steps)

        empty = self.dumped_text(c, "prazno.txt")
        self.assertIn("Vodeno popravilo tiskanja", empty)
        self.assertIn("Poišči težave", empty)

        found = self.dumped_text(c, "najdeno.txt")
        for text in ("Preveri znova",
                     "Tiskalnik %s: privzeti, nastavljen na »Uporabi brez povezave«, 2 opravil v vrsti, "
                     "vrata 192.168.1.50:9100 dosegljiva" % PRINTER,
                     "1. Windows ima tiskalnik označen kot »brez povezave«, zato opravila čakajo v vrsti.",
                     "Izklopi »Uporabi brez povezave«", "Natisni testno stran",
                     "Zataknjena vrsta: 3 datotek brez opravil v vrsti: morda zataknjena opravila",
                     "Počisti zataknjeno vrsto"):
            self.assertIn(text, found)
        # An INFO event is no problem.
        self.assertNotIn("Dokument 12", found)
        self.assertNotIn("Potrdi:", found)

        armed = self.dumped_text(c, "potrdi.txt")
        self.assertIn("Potrdi: Izklopi »Uporabi brez povezave«", armed)
        self.assertIn("Tiskalnik ne bo več označen kot »brez povezave«; čakajoča opravila se začnejo tiskati.", armed)

        after = self.dumped_text(c, "po.txt")
        self.assertIn("Odpravljeno od prvega pregleda: Tiskalnik %s" % PRINTER, after)
        self.assertIn("Izvedeno", after)
        self.assertIn("• Tiskalnik %s – ni več označen kot brez povezave" % PRINTER, after)
        self.assertNotIn("Izklopi »Uporabi brez povezave«", after)
        self.assertIn("Počisti zataknjeno vrsto", after)
        self.assertIn("toast Izvedeno. Preverjam znova …", c.event_lines())
        self.assertIn("toast Shranjeno med opombe naprave.", c.event_lines())

        # Check, the one repair, and the check again at once; nothing ran on the first click.
        runs = self.bodies("script.run")
        self.assertEqual(len(runs), 3, [r["args"]["script"][-300:] for r in runs])
        check, repair, recheck = (r["args"]["script"] for r in runs)
        for script in (check, recheck):
            self.assertIn("# pregled: tiskalniki", script)
            self.assertTrue(script.endswith(TOOL_CATCH), script[-120:])
        self.assertEqual([(r["args"]["timeoutSeconds"], r["timeoutSeconds"]) for r in runs],
                         [(90, 105), (60, 75), (90, 105)])
        self.assertTrue(repair.startswith("$ErrorActionPreference = 'Continue'"))
        self.assertTrue(repair.endswith(TOOL_CATCH))
        self.assertIn("$p.WorkOffline = $false", repair)
        encoded = base64.b64encode(PRINTER.encode("utf-8")).decode("ascii")
        self.assertIn("[Text.Encoding]::UTF8.GetString([Convert]::FromBase64String('%s'))" % encoded, repair)
        self.assertNotIn(PRINTER, repair)
        self.assertNotIn("Ana", repair)

        log = c.log_text()
        self.assertRegex(log, r"printer-repair\s*\|.*%s: Izklopi »Uporabi brez povezave«" % DEVICE)
        self.assertRegex(log, r"printer-repair\s*\|.*%s: Tiskalnik %s ni več označen kot brez povezave" %
                         (DEVICE, re.escape(PRINTER)))

        notes = [json.loads(r["body"]) for r in self.server.requests_to("/api/devices/%s/notes" % DEVICE)
                 if r["method"] == "POST"]
        self.assertEqual(len(notes), 1)
        text = notes[0]["text"]
        self.assertRegex(text, r"^Vodeno popravilo tiskanja – [^,\n]+, \d{1,2}\. \d{1,2}\. \d{4} \d\d:\d\d\n\n")
        self.assertTrue(text.endswith(
            "\nNajdeno:\n"
            "- Tiskalnik %s: privzeti, nastavljen na »Uporabi brez povezave«, 2 opravil v vrsti, vrata "
            "192.168.1.50:9100 dosegljiva\n"
            "- Zataknjena vrsta: 3 datotek brez opravil v vrsti: morda zataknjena opravila\n"
            "\nIzvedeno:\n"
            "- Tiskalnik %s – ni več označen kot brez povezave\n"
            "\nOdpravljeno:\n"
            "- Tiskalnik %s\n"
            "\nOstaja:\n"
            "- Zataknjena vrsta: 3 datotek brez opravil v vrsti: morda zataknjena opravila\n" %
            (PRINTER, PRINTER, PRINTER)), text)

        self.assertEqual(read_png(c.dir / "popravilo96.png")[0], 1380)
        self.finish(c)

    def test_rows_at_144_dpi(self):
        c = harness.Console()
        w = harness.windows_path
        steps = (["click:chk.repair", "w", "w", "click:pr.diag"] + ["w"] * 6 +
                 ["click:pr.fix.0.2", "w", "w", "dump:" + w(c.dir / "potrdi.txt"), "w",
                  "shot:" + w(c.dir / "popravilo144.png"), "w"])
        c = self.run_checks_tab(c, steps, size="1200x800", KX_TEST_DPI="144")
        armed = self.dumped_text(c, "potrdi.txt")
        self.assertIn("Potrdi: Natisni testno stran", armed)
        self.assertIn("Na tiskalniku pri stranki se natisne testna stran.", armed)
        self.assertEqual(len(self.bodies("script.run")), 1)
        self.assertEqual(read_png(c.dir / "popravilo144.png")[0], 1800)
        self.finish(c)

    def test_junk_inventory_output_stores_nothing(self):
        self.server.post("/__test/agent", {"inventory_output": "Get-Printer : Izraz ni prepoznan.\n{\"printers\": []}"})
        c = harness.Console()
        w = harness.windows_path
        c = self.run_checks_tab(c, ["click:chk.printers"] + ["w"] * 4 + ["click:chk.printers.read"] + ["w"] * 6 +
                             ["dump:" + w(c.dir / "inventar.txt"), "w"])
        self.assertIn("Izpis inventarja ni veljaven. Stari posnetek je ohranjen.", self.dumped_text(c, "inventar.txt"))
        self.assertEqual(len(self.bodies("script.run")), 1)
        methods = [r["method"] for r in self.server.requests_to("/api/devices/%s/printers" % DEVICE)]
        self.assertEqual(methods, ["GET"])
        self.assertEqual(self.server.get("/__test/checks")["stored"], [])
        self.finish(c)


if __name__ == "__main__":
    unittest.main()
