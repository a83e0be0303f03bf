"""The safe change end to end: the tab arms a guard with one script run
(limits 90 and 105) that the fake agent recognises and answers with its
marker, counts down, probes the device with health.snapshot (6 s), keeps the
change with the keep script and lists the open guards; a set-up without the
marker leaves no guard; screenshots of the tab at 96 and 144 DPI."""
import json
import os
import re
import sys
import unittest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
from test_remote_session import read_png  # noqa: E402

DEVICE = "dev-b2"
PERMISSIONS = ["devices.view", "devices.connect", "devices.script"]
CHANGE = "netsh interface set interface Ethernet disable # {{id}}"
ROLLBACK = "netsh interface set interface Ethernet enable"


class SafeChangeTest(harness.DevicePageTestCase):
    permissions = PERMISSIONS
    resets = ("/__test/shell", "/__test/agent")

    def setUp(self):
        super().setUp()
        # The path check after a change finds a healthy path (the checks' own canned "pot" has findings).
        self.server.post("/__test/agent", {"path_ok": True})

    def _run(self, c, steps, **env):
        script = ["w"] * 10 + ["device:Šolski računalnik"] + ["w"] * 8 + steps + ["w", "expect:konec"]
        c.start(env=dict(harness.TEST_USER, KX_TEST_SERVER=self.server.url, KX_TEST_SCRIPT=";".join(script), **env))
        self.assertTrue(c.wait_window(harness.MAIN_TITLE), c.log_text())
        self.assertTrue(harness.wait_until(lambda: "FAIL expect konec" in c.event_lines(), 300), c.event_lines())
        return c

    @staticmethod
    def arm_steps():
        return (["click:dev.tab5", "w", "w", "click:safe.change", "w", "type:" + CHANGE, "w", "click:safe.rollback",
                 "w", "type:" + ROLLBACK, "w", "click:safe.m3", "w", "click:safe.arm"] + ["w"] * 12)

    def test_arm_keep_and_list(self):
        c = harness.Console()
        w = harness.windows_path
        steps = (["click:dev.tab5", "w", "w", "shot:" + w(c.dir / "prazno96.png")] + self.arm_steps()[3:] +
                 ["dump:" + w(c.dir / "armed.txt"), "w", "w", "shot:" + w(c.dir / "guard96.png"),
                  "click:safe.confirm"] + ["w"] * 10 +
                 ["dump:" + w(c.dir / "kept.txt"), "w", "w", "click:safe.state"] + ["w"] * 10 +
                 ["dump:" + w(c.dir / "listed.txt"), "w", "w"])
        c = self._run(c, steps)
        scripts = self.bodies("script.run")
        paths = [b for b in scripts if "$Server = '" in b["args"]["script"]]
        scripts = [b for b in scripts if b not in paths]
        self.assertEqual(len(scripts), 3, scripts)
        arm, keep, listing = scripts
        # The path to the server was checked once, as a safe-change script, once the device answered.
        self.assertEqual(len(paths), 1, paths)
        self.assertEqual((paths[0]["args"]["timeoutSeconds"], paths[0]["timeoutSeconds"]), (90, 105))
        self.assertIn("\n$Port = %d\n" % self.server.port, paths[0]["args"]["script"])
        # Arming: one script run with the script limit 90 inside the request limit 105.
        self.assertEqual((arm["args"]["timeoutSeconds"], arm["timeoutSeconds"]), (90, 105))
        text = arm["args"]["script"]
        label = re.search(r"^\$id = '([0-9a-f]{8})'$", text, re.M).group(1)
        self.assertIn("\n$at = (Get-Date).AddMinutes(3)\n", text)
        self.assertTrue(text.endswith("# ---- sprememba ----\n" + CHANGE.replace("{{id}}", label) + "\n"), text[-200:])
        self.assertIn(") + @('%s') + @(\n" % ROLLBACK, text)
        self.assertIn("Set-Acl -LiteralPath $p -AclObject $acl", text)
        # Keep and the guard list: 60 and 75 each, the keep for this label.
        self.assertEqual((keep["args"]["timeoutSeconds"], keep["timeoutSeconds"]), (60, 75))
        self.assertIn("$id = '%s'\n" % label, keep["args"]["script"])
        self.assertIn("POTRJENO", keep["args"]["script"])
        self.assertEqual((listing["args"]["timeoutSeconds"], listing["timeoutSeconds"]), (60, 75))
        self.assertIn("-TaskName 'KXSafe-*'", listing["args"]["script"])
        # The device was probed while the guard was open.
        probes = self.bodies("health.snapshot")
        self.assertTrue(probes, "no probe")
        for body in probes:
            self.assertEqual(body, {"args": None, "timeoutSeconds": 6})

        armed = self.dumped_text(c, "armed.txt")
        self.assertIn("VAROVALKA PRIPRAVLJENA %s: sama se povrne ob " % label, armed)
        self.assertIn("[izhodna koda 0]", armed)
        self.assertIn("oznaka " + label, armed)
        self.assertRegex(armed, r"Povrnitev čez [23]:\d\d")
        self.assertIn("Potrdi: obdrži", armed)
        self.assertIn("Pot do strežnika po spremembi: deluje (DNS, TCP in TLS)", armed)
        kept = self.dumped_text(c, "kept.txt")
        self.assertIn("POTRJENO: sprememba ostane, varovalka je odstranjena.", kept)
        self.assertIn("Poglej odprte varovalke", kept)
        self.assertNotIn("oznaka " + label, kept)
        listed = self.dumped_text(c, "listed.txt")
        self.assertIn("Ni odprtih varovalk.", listed)
        log = c.log_text()
        self.assertIn("varovalka %s: 3 min, sprememba %d znakov, povrnitev %d znakov" % (label, len(CHANGE), len(ROLLBACK)), log)
        self.assertIn("varovalka %s: potrjena" % label, log)
        self.assertEqual(self.server.get("/__test/agent")["guards"], {})
        for name in ("prazno96.png", "guard96.png"):
            width, _, _, _ = read_png(c.dir / name)
            self.assertEqual(width, 1380, name)
        self.finish(c)

    def test_without_the_script_right_nothing_is_sent(self):
        self.server.post("/__test/signin/permissions", {"permissions": ["devices.view"]})
        c = harness.Console()
        w = harness.windows_path
        c = self._run(c, self.arm_steps() + ["click:safe.state", "w", "w", "dump:" + w(c.dir / "noright.txt"), "w", "w"])
        shown = self.dumped_text(c, "noright.txt")
        self.assertIn("Za to potrebujete pravico za zagon skript.", shown)
        self.assertNotIn("Poglej odprte varovalke", shown)
        # The editors and chips stay usable; the typed change is still there.
        self.assertIn(CHANGE, shown)
        self.assertEqual(self.bodies("script.run"), [])
        self.assertEqual(self.bodies("health.snapshot"), [])
        self.finish(c)

    def test_failed_setup_leaves_no_guard_and_the_card_at_144_dpi(self):
        self.server.post("/__test/agent", {"arm_fails": True})
        c = harness.Console()
        w = harness.windows_path
        c = self._run(c, self.arm_steps() + ["dump:" + w(c.dir / "failed.txt"), "w", "w"])
        failed = self.dumped_text(c, "failed.txt")
        self.assertIn("Register-ScheduledTask : Dostop je zavrnjen.\n\n[izhodna koda 1]", failed)
        self.assertIn("Poglej odprte varovalke", failed)
        self.assertNotIn("oznaka ", failed)
        self.assertEqual(len(self.bodies("script.run")), 1)
        self.finish(c)

        self.server.post("/__test/agent", {"reset": True})
        c = harness.Console()
        shot = c.dir / "guard144.png"
        c = self._run(c, self.arm_steps() + ["shot:" + w(shot), "w"], KX_TEST_SIZE="1000x760", KX_TEST_DPI="144")
        width, _, _, _ = read_png(shot)
        self.assertEqual(width, 1500)
        self.assertEqual(len(self.server.get("/__test/agent")["guards"]), 1)
        self.finish(c)


if __name__ == "__main__":
    unittest.main()
