"""The safe reboot tool end to end (slow: it waits the real 8-s probe gaps and
the 90 s the services get). The overview's "Varen ponovni zagon …" opens the
checks tab on the tool; "Začni" runs the check before the restart, the boot
time and the service list; two clicks send power.reboot; the agent's probes
fail, then answer; after 90 s the boot time, the services, "po-zagonu" and
"pot" give the proof "Ponovni zagon", which goes into the device's notes."""
import json
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
from test_remote_session import read_png  # noqa: E402

DEVICE = "dev-b2"
PERMISSIONS = ["devices.view", "devices.script", "devices.reboot"]


class SafeRebootTest(harness.DevicePageTestCase):
    permissions = PERMISSIONS

    def run_console(self, c, steps, size="1380x860", wait=300, **env):
        script = ["w"] * 10 + ["device:Šolski računalnik"] + ["w"] * 8 + steps + ["w", "expect:konec"]
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_SCRIPT=";".join(script),
                         KX_TEST_SIZE=size, **env))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(harness.wait_until(lambda: "FAIL expect konec" in c.event_lines(), wait), c.event_lines())
        return c

    def commands(self):
        """(command, script's distinctive line or None) of every agent command, in order."""
        out = []
        for b in self.server.get("/__test/agent")["bodies"]:
            script = (b["body"].get("args") or {}).get("script") if isinstance(b["body"].get("args"), dict) else None
            tag = None
            if script:
                found = re.search(r"# pregled: ([a-z-]+)", script)
                tag = found.group(1) if found else ("boot" if "LastBootUpTime" in script else "?")
            out.append((b["command"], tag))
        return out

    def test_reboot_with_proof_and_note(self):
        self.server.post("/__test/agent", {"reset": True, "check_delay": 0.05, "reboot_down_probes": 1})
        c = harness.Console()
        w = harness.windows_path
        steps = (["click:dev.pw.Varen ponovni zagon …", "w", "w", "w", "dump:" + w(c.dir / "zacetek.txt"), "w", "w",
                  "click:rb.pre"] + ["w"] * 8 +
                 ["dump:" + w(c.dir / "pripravljen.txt"), "w", "w", "shot:" + w(c.dir / "zagon96.png"), "w",
                  "click:rb.go", "w", "dump:" + w(c.dir / "potrdi.txt"), "w", "click:rb.go"] + ["w"] * 6 +
                 ["dump:" + w(c.dir / "cakam.txt"), "w", "w"] + ["w"] * 236 +
                 ["dump:" + w(c.dir / "dokaz.txt"), "w", "w", "shot:" + w(c.dir / "dokaz96.png"), "w",
                  "click:rb.note"] + ["w"] * 6)
        c = self.run_console(c, steps, wait=420)

        start = self.dumped_text(c, "zacetek.txt")
        for text in ("Varen ponovni zagon", "Pregled pred zagonom, ponovni zagon, čakanje na vrnitev", "Začni",
                     "2. Po vaši potrditvi ponovni zagon."):
            self.assertIn(text, start)
        ready = self.dumped_text(c, "pripravljen.txt")
        self.assertIn("Zapisanih 1 storitev, ki tečejo zdaj.", ready)
        self.assertIn("Znova zaženi", ready)
        self.assertIn("Prekliči", ready)
        self.assertIn("Kliknite še enkrat za ponovni zagon", self.dumped_text(c, "potrdi.txt"))
        self.assertIn("od ukaza) …", self.dumped_text(c, "cakam.txt"))

        # The agent saw the whole sequence, the probes failing once before answering.
        seen = self.commands()
        self.assertEqual(seen[:4], [("script.run", "pred-zagonom"), ("script.run", "boot"), ("service.list", None),
                                    ("power.reboot", None)])
        probes = [s for s in seen if s[0] == "health.snapshot"]
        self.assertGreaterEqual(len(probes), 2)
        self.assertEqual(seen[4 + len(probes):], [("script.run", "boot"), ("service.list", None),
                                                  ("script.run", "po-zagonu"), ("script.run", "pot")])
        bodies = self.server.get("/__test/agent")["bodies"]
        reboot = [b["body"] for b in bodies if b["command"] == "power.reboot"]
        self.assertEqual(reboot, [{"args": None, "timeoutSeconds": 20}])
        self.assertEqual([b["body"]["timeoutSeconds"] for b in bodies if b["command"] == "health.snapshot"],
                         [6] * len(probes))
        pot = bodies[-1]["body"]["args"]["script"]
        port = int(re.search(r":(\d+)", self.server.url).group(1))
        self.assertIn("try {\n$Server = '127.0.0.1'\n$Port = %d\n# pregled: pot" % port, pot)
        self.assertTrue(pot.endswith("} catch { Kx 'NAPAKA' 'Pregled ni uspel' $_.Exception.Message }\n"))

        proof = self.dumped_text(c, "dokaz.txt")
        for text in ("Ponovni zagon", "računalnik se je znova zagnal in agent se je vrnil po ",
                     "Storitve s samodejnim zagonom", "TLS do strežnika", "Shrani v opombe"):
            self.assertIn(text, proof)
        self.assertNotIn("Računalnik se ni znova zagnal", proof)
        log = c.log_text()
        for line in ("%s: pregled pred zagonom, 1 storitev teče" % DEVICE, "%s: ukaz za ponovni zagon poslan" % DEVICE,
                     "%s: po zagonu 1 napak, 0 opozoril" % DEVICE):
            self.assertIn(line, log)

        notes = [json.loads(r["body"]) for r in self.server.requests_to("/api/devices/%s/notes" % DEVICE)
                 if r["method"] == "POST"]
        self.assertEqual(len(notes), 1)
        text = notes[0]["text"]
        # The record has no top-level "name" or "hostname": the tool names the device by its id.
        self.assertTrue(text.startswith("Varen ponovni zagon %s (" % DEVICE), text[:80])
        self.assertIn("):\n[V redu] Ponovni zagon: računalnik se je znova zagnal in agent se je vrnil po ", text)
        self.assertIn("\n[Napaka] TLS do strežnika: certifikat ni zaupanja vreden\n", text)
        self.assertIn("toast Shranjeno med opombe naprave.", c.event_lines())
        for name in ("zagon96.png", "dokaz96.png"):
            width, _, _, _ = read_png(c.dir / name)
            self.assertEqual(width, 1380)
        self.finish(c)

    def test_rows_at_144_dpi_and_cancel(self):
        self.server.post("/__test/agent", {"reset": True, "check_delay": 0.05})
        c = harness.Console()
        w = harness.windows_path
        steps = (["click:dev.pw.Varen ponovni zagon …", "w", "w", "click:rb.pre"] + ["w"] * 8 +
                 ["shot:" + w(c.dir / "zagon144.png"), "w", "dump:" + w(c.dir / "pripravljen.txt"), "w", "w",
                  "click:rb.cancel", "w", "w", "dump:" + w(c.dir / "preklicano.txt"), "w", "w"])
        c = self.run_console(c, steps, size="1200x800", KX_TEST_DPI="144")
        self.assertIn("Zapisanih 1 storitev, ki tečejo zdaj.", self.dumped_text(c, "pripravljen.txt"))
        cancelled = self.dumped_text(c, "preklicano.txt")
        self.assertIn("3. Čakanje na vrnitev (do 20 minut) in 90 s za zagon storitev.", cancelled)
        self.assertNotIn("Prekliči", cancelled)
        self.assertEqual([s for s in self.commands() if s[0] == "power.reboot"], [])
        width, _, _, _ = read_png(c.dir / "zagon144.png")
        self.assertEqual(width, 1800)
        self.finish(c)


if __name__ == "__main__":
    unittest.main()
